#pragma once

#include "designer/designerdialog.h"
#include "designer/templatemodel.h"

#include <functional>

class QListWidget;

namespace karvo {

// The section list: deletes, inserts and reorders the template's sections.
// Every button changes the model at once; "Rendben" only closes.
class TFormFejezetek : public TDesignerDialog {
    Q_OBJECT
public:
    TFormFejezetek(TemplateModel& model, QWidget* parent);

    QListWidget* LBFejezetek;
    QPushButton* BtnDel;
    QPushButton* BtnInsertEle;
    QPushButton* BtnInsertUtan;
    QPushButton* BtnFel;
    QPushButton* BtnLe;
    QPushButton* BtnOK;

    // Asks for a new section's name; false when cancelled.
    std::function<bool(QString& name)> AskName;
    // Called after every change of the model, so the designer repaints.
    std::function<void()> ModelChanged;

    void FormActivate();
    void BtnDelClick();
    void BtnInsertEleClick();
    void BtnInsertUtanClick();
    void BtnFelClick();
    void BtnLeClick();

private:
    void Insert(bool after);
    void Move(int step);
    void Changed(int select);

    TemplateModel& m_model;
};

} // namespace karvo
