#pragma once

#include "designer/designerdialog.h"
#include "designer/templatemodel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace karvo {

// The section's property dialog. Values are shown and taken at zoom 1.
class TFormSectionTulaj : public TDesignerDialog {
    Q_OBJECT
public:
    TFormSectionTulaj(TemplateSection& section, const TemplateModel& model, QWidget* parent);

    QLabel* LabelFejlec;
    QLineEdit* EditNev;
    TNumberBox* SEMagassag;
    QCheckBox* CBKeret;
    TNumberBox* SEKeret;
    TNumberBox* SEMinHely;
    QListWidget* LBTartalom;
    QPushButton* BtnSugo;
    QPushButton* BtnOK;
    QPushButton* BtnMegsem;

    // The content entry double-clicked to close the dialog, or -1.
    int ChosenEntry() const { return m_chosen; }
    // Writes the values into the section; false (with a warning, nothing
    // changed) for a value out of range or a name that cannot be taken.
    bool ApplyToSection();

private:
    void Confirm();

    TemplateSection& m_section;
    const TemplateModel& m_model;
    int m_chosen = -1;
};

} // namespace karvo
