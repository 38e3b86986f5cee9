/*
 * Shows the template's sections in a list box and turns button clicks into calls on the
 * TemplateModel, which it holds by reference and which must outlive the dialog. The list is a copy
 * of the names: after a successful change, Changed tells ModelChanged and then rebuilds the list
 * through FormActivate, so a list row can be used as the section's index in the model.
 */
#include "designer/fejezetek.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/guard.h"

#include <QListWidget>
#include <QPushButton>

namespace karvo {

TFormFejezetek::TFormFejezetek(TemplateModel& model, QWidget* parent) : TDesignerDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("FormFejezetek"));
    setWindowTitle(QStringLiteral("Fejezetek"));
    LBFejezetek = new QListWidget(this);
    LBFejezetek->setObjectName(QStringLiteral("LBFejezetek"));
    LBFejezetek->setGeometry(10, 10, 220, 250);
    BtnDel = MakeButton(QStringLiteral("BtnDel"), QStringLiteral("Törlés"), QRect(240, 10, 140, 28));
    BtnInsertEle = MakeButton(QStringLiteral("BtnInsertEle"), QStringLiteral("Beszurás ez elé"), QRect(240, 46, 140, 28));
    BtnInsertUtan = MakeButton(QStringLiteral("BtnInsertUtan"), QStringLiteral("Beszurás ez után"), QRect(240, 82, 140, 28));
    BtnFel = MakeButton(QStringLiteral("BtnFel"), QStringLiteral("Mozgatás felfelé"), QRect(240, 118, 140, 28));
    BtnLe = MakeButton(QStringLiteral("BtnLe"), QStringLiteral("Mozgatás lefelé"), QRect(240, 154, 140, 28));
    BtnOK = MakeButton(QStringLiteral("BtnOK"), QStringLiteral("Rendben"), QRect(240, 232, 140, 28));
    OkButton = BtnOK;
    setFixedSize(390, 270);

    // Kept in a member so that another source of names can replace the input box; Insert goes on
    // when it returns true with a name that is not empty.
    AskName = [](QString& name) {
        return InputQuery(QStringLiteral("Uj fejezet"), QStringLiteral("Név:"), name);
    };
    connect(BtnDel, &QPushButton::clicked, this, Guarded([this] { BtnDelClick(); }));
    connect(BtnInsertEle, &QPushButton::clicked, this, Guarded([this] { BtnInsertEleClick(); }));
    connect(BtnInsertUtan, &QPushButton::clicked, this, Guarded([this] { BtnInsertUtanClick(); }));
    connect(BtnFel, &QPushButton::clicked, this, Guarded([this] { BtnFelClick(); }));
    connect(BtnLe, &QPushButton::clicked, this, Guarded([this] { BtnLeClick(); }));
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    FormActivate();
}

void TFormFejezetek::FormActivate()
{
    LBFejezetek->clear();
    for (const TemplateSection& section : m_model.Sections)
        LBFejezetek->addItem(section.name);
    // Row -1 means no selection; Insert and Move test for it.
    LBFejezetek->setCurrentRow(LBFejezetek->count() > 0 ? 0 : -1);
    LBFejezetek->setFocus();
}

void TFormFejezetek::Changed(int select)
{
    if (ModelChanged)
        ModelChanged();
    // FormActivate selects the first row, so a wanted selection has to be set after it.
    FormActivate();
    if (select >= 0)
        LBFejezetek->setCurrentRow(select);
}

void TFormFejezetek::BtnDelClick()
{
    if (m_model.DeleteSection(LBFejezetek->currentRow()))
        Changed(-1);
}

void TFormFejezetek::BtnInsertEleClick() { Insert(false); }
void TFormFejezetek::BtnInsertUtanClick() { Insert(true); }

void TFormFejezetek::Insert(bool after)
{
    QString name;
    if (!AskName || !AskName(name) || name.isEmpty())
        return;
    // With nothing selected the row is -1: inserting after gives slot 0, while inserting before
    // has no target and stops. With row 2 selected the slots are 3 and 2.
    const int selected = LBFejezetek->currentRow();
    if (!after && selected < 0)
        return;
    const int slot = after ? selected + 1 : selected;
    // A KarvoError ends as a warning and leaves the dialog open.
    try {
        if (m_model.InsertSection(slot, name))
            Changed(-1);
    } catch (const KarvoError& error) {
        Warn(error.message());
    }
}

void TFormFejezetek::BtnFelClick() { Move(-1); }
void TFormFejezetek::BtnLeClick() { Move(1); }

void TFormFejezetek::Move(int step)
{
    const int selected = LBFejezetek->currentRow();
    if (selected < 0)
        return;
    // The selection follows the moved section, so repeated clicks keep moving the same one.
    if (m_model.MoveSection(selected, selected + step))
        Changed(selected + step);
}

} // namespace karvo
