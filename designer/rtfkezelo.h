#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace karvo {

// Read-only viewer of a text file, shown after a batch run; can print it.
class TFormTXTnezo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultIgnore = 5;

    explicit TFormTXTnezo(QWidget* parent = nullptr);

    // Rich text files show as their plain text; others as code page 1250 text.
    void LoadFile(const QString& fileName);

    QPlainTextEdit* RichEdit1;
    QPushButton* BtnPrint;
    QPushButton* BtnCANCEL;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PrepareForm();
    void BtnPrintClick();
};

// Shows the file when the name is not empty and the file exists.
void ShowTextFile(const QString& fileName);

// True when the bytes are a rich text document.
bool IsRtf(const QByteArray& bytes);
// The text of a rich text document with its control words and groups of
// formatting data (fonts, colours, styles, pictures) left out.
QString RtfToPlainText(const QByteArray& rtf);

// The print job's title: the file-name part of argument 5, or "Lista".
QString PrintJobTitle(const QString& argument5);

} // namespace karvo
