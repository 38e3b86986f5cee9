/*
 * Hands a mail message to `xdg-email` and answers with Simple MAPI result codes. TMAPIMail::Send
 * copies its fields into a MapiMessage; SendMapiMail finds the program, lets XdgEmailArguments
 * check the message and build the argument list, runs the program to its end and translates the
 * exit code. The profile lookup and the error texts stand apart from sending.
 */
#include "platform/mapi.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/smtp.h"

#include <QFileInfo>

namespace karvo {

namespace {

constexpr int kGeneralFailure = 2;
constexpr int kAccessDenied = 6;
constexpr int kAttachmentNotFound = 11;
constexpr int kInvalidRecipients = 25;
constexpr int kNotInstalled = 1; // what the calls answer without a mail system

// The two sets of numbers overlap but differ: exit code 2 becomes 11, while 2 as a result means
// general failure. Exit codes not listed, such as 1 or 4, end as general failure.
int ResultOfExitCode(int exitCode)
{
    switch (exitCode) {
    case 0: return 0;
    case 2: return kAttachmentNotFound;
    case 3: return kNotInstalled; // no mail program to hand the message to
    case 5: return kAccessDenied;
    default: return kGeneralFailure;
    }
}

} // namespace

// Only the prefix is cut off, so "cc: x" gives Cc with " x"; the blank after the colon is left for
// the caller to trim.
MapiRecipient ParseMapiRecipient(const QString& line)
{
    if (line.left(3).toUpper() == u"CC:")
        return {MapiRecipientClass::Cc, line.mid(3)};
    if (line.left(4).toUpper() == u"BCC:")
        return {MapiRecipientClass::Bcc, line.mid(4)};
    return {MapiRecipientClass::To, line};
}

MapiCommand XdgEmailArguments(const MapiMessage& message)
{
    MapiCommand command;
    QStringList& arguments = command.arguments;
    arguments << QStringLiteral("--utf8");
    // Kept aside because they are positional arguments, added after all the options.
    QStringList mainRecipients;
    for (const QString& line : message.recipients) {
        // Blank lines are skipped and are no error, so a message without recipients still yields a
        // command.
        if (line.trimmed().isEmpty())
            continue;
        // This trim lets a prefix be recognised behind leading blanks; the later one removes
        // blanks between the prefix and the address.
        const MapiRecipient recipient = ParseMapiRecipient(line.trimmed());
        // Each one address: a mail URI cannot be slipped in ("mailto:...?attach=").
        if (!IsSingleMailAddress(recipient.address.trimmed()))
            return {{}, kInvalidRecipients};
        const QString address = recipient.address.trimmed();
        switch (recipient.recipientClass) {
        case MapiRecipientClass::Cc: arguments << QStringLiteral("--cc") << address; break;
        case MapiRecipientClass::Bcc: arguments << QStringLiteral("--bcc") << address; break;
        case MapiRecipientClass::To: mainRecipients << address; break;
        }
    }
    arguments << QStringLiteral("--subject") << message.subject;
    arguments << QStringLiteral("--body") << message.body;
    for (const QString& attachment : message.attachments) {
        // isFile() turns down folders as well as missing files. One bad attachment drops the whole
        // command, including the arguments gathered so far.
        const QFileInfo file(ResolvePath(attachment));
        if (!file.isFile())
            return {{}, kAttachmentNotFound};
        arguments << QStringLiteral("--attach") << file.absoluteFilePath();
    }
    arguments << mainRecipients;
    return command;
}

int SendMapiMail(const MapiMessage& message)
{
    // Looked up before the message is checked, so without a mail program the answer is 1 even when
    // a recipient is bad.
    const QString program = FindFirstOnPath({QStringLiteral("xdg-email")});
    if (program.isEmpty())
        return kNotInstalled;
    const MapiCommand command = XdgEmailArguments(message);
    if (command.result != 0)
        return command.result;
    const ProgramRun run = RunProgramToEnd(program, command.arguments, WaitMode::PumpEvents);
    if (!run.started)
        return kNotInstalled;
    // A 0 here tells that xdg-email ended well, not that the operator sent the mail.
    return ResultOfExitCode(run.exitCode);
}

bool GetDefaultMapiProfile(QString& name)
{
    const QString keys[] = {
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows Messaging Subsystem\\Profiles"),
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging "
                       "Subsystem\\Profiles")};
    // The first key that exists decides: if it has no DefaultProfile value, the second key is not
    // tried. `name` is left unchanged whenever the answer is false.
    for (const QString& key : keys) {
        if (!RegistryKeyExists(key))
            continue;
        bool found = false;
        const QString value = RegistryReadString(key, QStringLiteral("DefaultProfile"), {}, &found);
        if (found)
            name = value;
        return found;
    }
    return false;
}

// Codes without a case, 0 and 7 among them, give the "Unknown Error Code: " text with the number.
QString MapiErrorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("User cancelled request");
    case 2: return QStringLiteral("General MAPI failure");
    case 3: return QStringLiteral("Logon failure");
    case 4: return QStringLiteral("Disk full");
    case 5: return QStringLiteral("Insufficient memory");
    case 6: return QStringLiteral("Access denied");
    case 8: return QStringLiteral("Too many sessions");
    case 9: return QStringLiteral("Too many files open");
    case 10: return QStringLiteral("Too many recipients");
    case 11: return QStringLiteral("Attachment not found");
    case 12: return QStringLiteral("Failed to open attachment");
    case 13: return QStringLiteral("Failed to write attachment");
    case 14: return QStringLiteral("Unknown recipient");
    case 15: return QStringLiteral("Invalid recipient type");
    case 16: return QStringLiteral("No messages");
    case 17: return QStringLiteral("Invalid message");
    case 18: return QStringLiteral("Text too large.");
    case 19: return QStringLiteral("Invalid session");
    case 20: return QStringLiteral("Type not supported");
    case 21: return QStringLiteral("Ambiguous recipient");
    case 22: return QStringLiteral("Message in use");
    case 23: return QStringLiteral("Network failure");
    case 24: return QStringLiteral("Invalid edit fields");
    case 25: return QStringLiteral("Invalid recipients");
    case 26: return QStringLiteral("Not supported");
    default: return QStringLiteral("Unknown Error Code: ") + QString::number(code);
    }
}

// XdgEmailArguments reads only the recipients, subject, body and attachments; the other fields are
// carried along without effect on the command. ResultCode is overwritten by each call.
bool TMAPIMail::Send()
{
    MapiMessage message;
    message.senderName = SenderName;
    message.senderAddress = SenderAddress;
    message.subject = Subject;
    message.body = Body;
    message.recipients = Recipients;
    message.attachments = Attachments;
    message.attachmentNames = AttachmentNames;
    message.editDialog = EditDialog;
    message.resolveNames = ResolveNames;
    message.requestReceipt = RequestReceipt;
    ResultCode = SendMapiMail(message);
    return ResultCode == 0;
}

} // namespace karvo
