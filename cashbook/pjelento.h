#pragma once

#include "cashbook/reportrun.h"
#include "cashbook/wreport.h"
#include "dbaccess/unisqltable.h"
#include "foundation/dateedit.h"
#include "foundation/sbldialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>

namespace karvo {

// "Pénztárjelentő": the period cash report. Created for one use and freed.
class TfrmPjelento : public TfrmSblDialog {
public:
    explicit TfrmPjelento(ReportContextSource context, QWidget* parent = nullptr);

    // The report run; false (the dialog stays) when a date was refused.
    bool bbnKerOkClick();
    void WDetail1Enter();

    TdateEdit* dteTol;
    TdateEdit* dteIg;
    QCheckBox* chbSzoveg;
    QPushButton* bbnKerOk;
    QPushButton* bbnKerMegse;
    QScrollArea* ScrollBox1;
    TUniSQLQuery sqlPjelent;
    DataSource dsPjelent{&sqlPjelent};
    TUniSQLQuery sqlOsszegzo;

    TWreport* Wreport1;
    TWGroup* WGroup1;
    TWHeader* WHeader1;
    TWDetail* WDetail1;
    TWFooter* WFooter1;

    int RowNumber = 1;
    double RunningBalance = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildReport(QWidget* holder);
    TWElement* Element(const char* name) const;
    // Income and expense of a period, cancelled vouchers left out.
    std::pair<double, double> Totals(const QString& from, const QString& to);

    ReportContextSource m_contextSource;
    TReportContext m_context; // read at the start of every run
};

// The menu item: the dialog shown modally, then freed.
void ShowPeriodReport(ReportContextSource context, QWidget* parent);

} // namespace karvo
