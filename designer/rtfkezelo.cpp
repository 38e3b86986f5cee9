/*
 * Shows a text file read-only in a modal dialog and can print it. ShowTextFile loads the file
 * before the dialog opens; RTF goes through RtfReader, which walks the bytes once with a stack of
 * group states, and anything else is decoded as Windows-1250. The dialog filters the key events of
 * its controls, so Enter and F9 do the same wherever the focus is.
 */
#include "designer/rtfkezelo.h"

#include "foundation/atmeretez.h"
#include "foundation/formprepsettings.h"

#include "platform/codec1250.h"
#include "platform/oserror.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace karvo {

namespace {

// Enter moves to the next control (1) or presses OK (any other value, held
// in one byte as the style settings hold it).
bool EnterMovesOn()
{
    return static_cast<unsigned char>(CurrentFormPrepSettings().crTab) == 1;
}

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Groups whose text is formatting data, not document text.
const std::set<std::string>& SkippedDestinations()
{
    static const std::set<std::string> names = {
        "fonttbl",  "colortbl",  "stylesheet", "info",         "pict",          "header",
        "footer",   "headerl",   "headerr",    "headerf",      "footerl",       "footerr",
        "footerf",  "listtable", "listoverridetable", "rsidtbl", "generator",   "xmlnstbl",
        "themedata", "colorschememapping", "datastore", "latentstyles", "object", "fldinst",
        "filetbl",  "revtbl",    "bkmkstart",  "bkmkend",      "field-instruction"};
    return names;
}

// Keeps the document text and drops the formatting. It refers to the caller's bytes without
// copying them, so they must outlive the reader.
class RtfReader {
public:
    explicit RtfReader(const QByteArray& rtf) : m_rtf(rtf) {}

    QString Run()
    {
        m_groups.push_back({});
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos++];
            switch (c) {
            case '{':
                // The new group starts as a copy of the outer one, so groups nested in a skipped
                // one are skipped too, and the closing brace brings back the outer state.
                m_groups.push_back(m_groups.back());
                m_groups.back().firstInGroup = true;
                // Goes round the reset below, so the mark is still set when the next character or
                // control word is read.
                continue;
            case '}':
                // The base group stays on the stack even when there are too many closing braces,
                // so back() is valid throughout.
                if (m_groups.size() > 1)
                    m_groups.pop_back();
                break;
            case '\\':
                ControlWord();
                break;
            case '\r':
            case '\n':
                // Line breaks in the RTF source are no text; paragraphs come from control words.
                break;
            default:
                Text(static_cast<unsigned char>(c));
                break;
            }
            m_groups.back().firstInGroup = false;
        }
        return m_text;
    }

private:
    struct Group {
        bool skip = false;
        bool firstInGroup = false;
        int unicodeFallback = 1;
    };

    void Text(unsigned char byte)
    {
        if (m_pendingFallback > 0) {
            --m_pendingFallback;
            return;
        }
        if (!m_groups.back().skip)
            m_text += FromCp1250Char(byte);
    }

    void Emit(QChar c)
    {
        if (!m_groups.back().skip)
            m_text += c;
    }

    void ControlWord()
    {
        if (m_pos >= m_rtf.size())
            return;
        const char c = m_rtf[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            ControlSymbol(c);
            return;
        }
        std::string word;
        while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])))
            word += m_rtf[m_pos++];
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos]))) {
            hasParameter = true;
            // Capped at 2 to the power of 32 after each digit, so a long row of digits cannot
            // overflow.
            parameter = std::min<long long>(parameter * 10 + (m_rtf[m_pos++] - '0'), 1LL << 32);
        }
        if (negative)
            parameter = -parameter;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the word

        Group& group = m_groups.back();
        // Only the control word that opens a group can name a destination; the same word later in
        // the group does not hide text.
        if (group.firstInGroup && SkippedDestinations().count(word))
            group.skip = true;
        if (m_pendingFallback > 0 && word != "u") {
            --m_pendingFallback; // a control word stands in for one character
            return;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page")
            Emit(u'\n');
        else if (word == "tab")
            Emit(u'\t');
        else if (word == "emdash")
            Emit(QChar(0x2014));
        else if (word == "endash")
            Emit(QChar(0x2013));
        else if (word == "bullet")
            Emit(QChar(0x2022));
        else if (word == "lquote")
            Emit(QChar(0x2018));
        else if (word == "rquote")
            Emit(QChar(0x2019));
        else if (word == "ldblquote")
            Emit(QChar(0x201C));
        else if (word == "rdblquote")
            Emit(QChar(0x201D));
        else if (word == "uc" && hasParameter)
            group.unicodeFallback = static_cast<int>(std::clamp<long long>(parameter, 0, 10));
        else if (word == "u" && hasParameter) {
            // The parameter is a signed 16-bit number, so codes above 32767 are written negative:
            // -3913 means 61623.
            long long code = parameter < 0 ? parameter + 65536 : parameter;
            if (code >= 0 && code <= 0xFFFF)
                Emit(QChar(static_cast<char16_t>(code)));
            m_pendingFallback = group.unicodeFallback;
        }
    }

    void ControlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Text(static_cast<unsigned char>(c));
            break;
        case '~':
            Emit(QChar(0xA0));
            break;
        case '_':
            Emit(u'-');
            break;
        case '*':
            m_groups.back().skip = true; // an optional destination
            break;
        case '\'': {
            // Two hex digits give one Windows-1250 byte: "\'e1" is 225, the letter "á". If they
            // are not valid, the position stays and they are read on as ordinary text.
            const QByteArray hex = m_rtf.mid(m_pos, 2);
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            if (ok && hex.size() == 2) {
                m_pos += 2;
                Text(static_cast<unsigned char>(byte));
            }
            break;
        }
        case '\r':
        case '\n':
            // A backslash at the end of a source line means a new paragraph, as "\par" does.
            Emit(u'\n');
            break;
        default:
            break; // optional hyphen and the like
        }
    }

    const QByteArray& m_rtf;
    qsizetype m_pos = 0;
    std::vector<Group> m_groups;
    int m_pendingFallback = 0;
    QString m_text;
};

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Keeps QDialog from making the button its default for Enter, a key that eventFilter handles.
    button->setAutoDefault(false);
    return button;
}

} // namespace

bool IsRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

QString RtfToPlainText(const QByteArray& rtf)
{
    return RtfReader(rtf).Run();
}

QString PrintJobTitle(const QString& argument5)
{
    return argument5.isEmpty() ? QStringLiteral("Lista") : ExtractFileName(argument5);
}

TFormTXTnezo::TFormTXTnezo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTXTnezo"));
    setWindowTitle(QStringLiteral("Szöveg fájl megjelenitő"));

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(12);
    RichEdit1->setFont(font);

    BtnPrint = MakeButton(QStringLiteral("BtnPrint"), QStringLiteral("&Nyomtat"), this);
    connect(BtnPrint, &QPushButton::clicked, this, &TFormTXTnezo::BtnPrintClick);
    BtnCANCEL = MakeButton(QStringLiteral("BtnCANCEL"), QStringLiteral("&Bezárás"), this);
    connect(BtnCANCEL, &QPushButton::clicked, this, &TFormTXTnezo::reject);

    // Key events reach the focused control before the dialog, so the filter has to sit on each
    // control as well.
    for (QWidget* control : {static_cast<QWidget*>(RichEdit1), static_cast<QWidget*>(BtnPrint),
                             static_cast<QWidget*>(BtnCANCEL)})
        control->installEventFilter(this);
    installEventFilter(this);
    resize(723, 556);
    PrepareForm();
}

void TFormTXTnezo::PrepareForm()
{
    const FormPrepSettings& style = CurrentFormPrepSettings();
    SetupForm(this, style.windowBack, style.windowText);
    SetHelpContextAll(this, 1);
}

void TFormTXTnezo::LoadFile(const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    QFile file(path);
    // A file that exists but cannot be opened is reported as access denied, a missing one as not
    // found.
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(RunTimeFileErrorCode(QFileInfo::exists(path) ? EACCES : ENOENT, path), CannotReadText(fileName));
    const QByteArray bytes = file.readAll();
    QString text = IsRtf(bytes) ? RtfToPlainText(bytes) : FromCp1250(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    RichEdit1->setPlainText(text);
}

void TFormTXTnezo::reject()
{
    // Escape, the close button and closing the window end here, so these give kResultIgnore
    // instead of the usual Rejected.
    done(kResultIgnore);
}

void TFormTXTnezo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Leaves a strip of 50 pixels for the buttons: at a height of 556 the text takes 506 and the
    // buttons begin at 514. The lower bound of 0 keeps a very small window from giving a negative
    // size.
    RichEdit1->setGeometry(0, 0, std::max(0, width() - 5), std::max(0, height() - 50));
    BtnPrint->setGeometry(8, height() - 42, 100, 32);
    BtnCANCEL->setGeometry(116, height() - 42, 100, 32);
}

void TFormTXTnezo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RichEdit1->setFocus();
}

void TFormTXTnezo::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimising the viewer minimises the whole program.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Hidden windows are left out, because showMinimized would make them appear in the
            // task bar.
            if (window != this && window->isVisible() && !window->isMinimized())
                window->showMinimized();
        }
    }
}

bool TFormTXTnezo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Swallowed, so the focused button does not react to the press as well. Enter on a button
        // therefore does not click it.
        if (IsEnter(key->key()))
            return true; // acts on its release
    } else if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F9) {
            accept();
            return true;
        }
        if (IsEnter(key->key())) {
            if (EnterMovesOn())
                focusNextChild();
            else
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTXTnezo::BtnPrintClick()
{
    QPrinter printer;
    QPrintDialog setup(&printer, this);
    if (setup.exec() != QDialog::Accepted)
        return;
    // The job is named after the program's fifth argument; with fewer arguments value() gives an
    // empty string and the title is "Lista".
    printer.setDocName(PrintJobTitle(QCoreApplication::arguments().value(5)));
    RichEdit1->print(&printer);
}

void ShowTextFile(const QString& fileName)
{
    if (fileName.isEmpty() || !FileExistsResolved(fileName))
        return;
    TFormTXTnezo form(QApplication::activeWindow());
    // Loaded before the dialog is shown, so a read error reaches the caller as an exception with
    // no window opened.
    form.LoadFile(fileName);
    form.exec();
}

} // namespace karvo
