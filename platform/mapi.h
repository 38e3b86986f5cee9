#pragma once

#include <QString>
#include <QStringList>

namespace karvo {

// The desktop's mail program in place of Simple MAPI: `xdg-email` on PATH,
// started without a shell with the message as an argument vector. Results
// are Simple MAPI's codes (0 success; 1 when no mail program is installed).

// Recipient lines: "CC:" or "BCC:" (any case) in front make a copy or blind
// copy recipient.
enum class MapiRecipientClass { To, Cc, Bcc };
struct MapiRecipient {
    MapiRecipientClass recipientClass = MapiRecipientClass::To;
    QString address;
};
MapiRecipient ParseMapiRecipient(const QString& line);

struct MapiMessage {
    QString senderName;
    QString senderAddress;
    QString subject;
    QString body;
    QStringList recipients;
    QStringList attachments;
    QStringList attachmentNames; // xdg-email shows the file's own name
    bool editDialog = true;      // xdg-email always opens the compose window
    bool resolveNames = false;   // no address book to ask
    bool requestReceipt = false; // xdg-email cannot ask for one
};

// The arguments the message is handed over with; `result` is not 0 when a
// recipient is not one plain address (25) or an attachment is missing (11):
// nothing is started then.
struct MapiCommand {
    QStringList arguments;
    int result = 0;
};
MapiCommand XdgEmailArguments(const MapiMessage& message);

int SendMapiMail(const MapiMessage& message);
// The default profile of the registry stand-in.
bool GetDefaultMapiProfile(QString& name);
QString MapiErrorText(int code);

// The system's mail component over SendMapiMail.
class TMAPIMail {
public:
    QString Subject;
    QString Body;
    QStringList Recipients;
    QStringList Attachments;
    QStringList AttachmentNames;
    bool EditDialog = true;
    bool ResolveNames = false;
    bool RequestReceipt = false;
    QString SenderName;
    QString SenderAddress;
    int ResultCode = 0;

    bool Send();
};

} // namespace karvo
