#pragma once

#include "designer/designerdialog.h"
#include "designer/filedialogs.h"
#include "designer/templatemodel.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace karvo {

// Result codes of the block dialogs.
inline constexpr int kBlockConfirmed = 1;
inline constexpr int kBlockRemoved = 7; // cut or delete: the designer removes the block
inline constexpr int kBlockCancelled = 5;

// What a block dialog works on besides its block.
struct BlockDialogContext {
    TBlockClipboard& clipboard;
    const QStringList& fieldList;
    FileChooser chooseFile;
    FontChooser chooseFont;
};

// The frame of the four block dialogs: the block's name, its geometry, the
// one-block clipboard, delete, OK and cancel. Values are shown and taken at
// zoom 1.
class TFormBlockTulaj : public TDesignerDialog {
    Q_OBJECT
public:
    TFormBlockTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent);

    QLabel* LabelNev;
    TNumberBox* SEMagassag;
    TNumberBox* SESzelesseg;
    TNumberBox* SEX;
    TNumberBox* SEY;
    QCheckBox* CBKeret = nullptr;
    TNumberBox* SEKeret = nullptr;
    QComboBox* CBIgazitas = nullptr;
    QPushButton* BtnKivag;
    QPushButton* BtnMasol;
    QPushButton* BtnBeilleszt;
    QPushButton* BtnTorol;
    QPushButton* BtnOK;
    QPushButton* BtnMegsem;
    QPushButton* BtnSugo = nullptr;

    // Writes the dialog's values into the block; false (with a warning, the
    // block unchanged) when a value is out of its range.
    bool ApplyToBlock();
    void reject() override;

protected:
    struct Layout {
        bool line = false;
        bool alignment = false;
        bool help = true;
        QString deleteText;
    };
    // Builds the common controls below the content area of `contentHeight`.
    void BuildFrame(const Layout& layout, int contentHeight);
    // Fills the fields from the block.
    virtual void ShowBlock();
    virtual bool ApplyContent() = 0; // true when the content is acceptable
    void ApplyGeometry();
    // The content with the hint that repeats it, the font, border and alignment.
    void ApplyContentAndLook(const QString& caption, const QFont& font);
    // The template file holds a block's text between the tags with no
    // escape: from a "<" on the reader takes it for a tag and the text is
    // lost on reading. Refused with a message, the keyboard on `field`.
    bool TextTheFileCanHold(const QString& text, QWidget* field);
    QWidget* m_firstField = nullptr;
    TemplateBlock& m_block;
    BlockDialogContext m_context;

private:
    void BtnOKClick();
    void BtnKivagClick();
    void BtnMasolClick();
    void BtnBeillesztClick();
};

class TFormTXTTulaj : public TFormBlockTulaj {
    Q_OBJECT
public:
    TFormTXTTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent);
    QPlainTextEdit* MemoSzoveg;
    QPushButton* BtnBetu;
    QCheckBox* CBSorTordeles;

protected:
    void ShowBlock() override;
    bool ApplyContent() override;
};

class TFormMezoTulaj : public TFormBlockTulaj {
    Q_OBJECT
public:
    TFormMezoTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent);
    QComboBox* CBAzonosito;
    QLineEdit* EditFormatum;
    QPushButton* BtnBetu;

protected:
    void ShowBlock() override;
    bool ApplyContent() override;
};

class TFormIMGTulaj : public TFormBlockTulaj {
    Q_OBJECT
public:
    TFormIMGTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent);
    QLineEdit* EditFajl;
    QPushButton* BtnTallozas;

protected:
    void ShowBlock() override;
    bool ApplyContent() override;
};

class TFormLINETulaj : public TFormBlockTulaj {
    Q_OBJECT
public:
    TFormLINETulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent);

protected:
    bool ApplyContent() override { return true; }
};

// The dialog for the block's kind, by its name; none for another name.
std::unique_ptr<TFormBlockTulaj> CreateBlockDialog(TemplateBlock& block, BlockDialogContext context,
                                                   QWidget* parent);

} // namespace karvo
