#pragma once

#include "cashbook/reportrun.h"
#include "cashbook/wreport.h"
#include "dbaccess/unisqltable.h"
#include "foundation/dateedit.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollArea>

#include <array>

namespace karvo {

// One day of the year table of the daily list.
struct TPnapiDay {
    QString key; // yyyymmdd; blanks for a day that is not listed
    double income = 0;
    double expense = 0;
    double closing = 0;
    double turnover = 0;
};

// "Pénztár napi záróegyenleg": the closing balance of every day of a period
// that had cash movement. Created for one use and freed.
class TFormPnapi : public QDialog {
public:
    static constexpr int kDays = 366;

    explicit TFormPnapi(ReportContextSource context, QWidget* parent = nullptr);
    ~TFormPnapi() override;

    void BTnOkClick();
    // The last entry whose key is `key`; -1 when none is.
    int FindDay(const QString& key) const;

    TdateEdit* dateEditTol;
    TdateEdit* dateEditIg;
    TdateEdit* dateEditdatum;
    QPushButton* BTnOk;
    QPushButton* BtnCANCEL;
    QScrollArea* ScrollBox1;
    TUniSQLQuery QPnznapi;
    DataSource DsPnzjel{&QPnznapi};
    TUniSQLQuery Qceg;
    DataSource DsCeg{&Qceg};
    TUniSQLQuery QAthozatB;
    TUniSQLQuery QAthozatK;

    TWreport* Wreport1;
    TWGroup* WGroup1;
    TWHeader* WHeader1;
    TWDetail* WDetail1;
    TWFooter* WFooter1;

    std::array<TPnapiDay, kDays> Days;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildReport(QWidget* holder);
    TWElement* Element(const char* name) const;
    bool Refuse(const QString& text, TdateEdit* focus);
    double SumOf(TUniSQLQuery& query, const QString& yearStart);

    ReportContextSource m_contextSource;
    TReportContext m_context; // read at the start of every run
};

void ShowDailyBalances(ReportContextSource context, QWidget* parent);

} // namespace karvo
