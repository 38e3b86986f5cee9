#pragma once

#include "cashbook/reportrun.h"
#include "cashbook/wreport.h"
#include "dbaccess/unisqltable.h"
#include "foundation/curredit.h"
#include "foundation/dateedit.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace karvo {

// The value with `decimals` decimals; a text that begins with a digit gets a
// blank between groups of three digits of its integer part.
QString FormatAmount(int decimals, double value);

// The report form of the cash count ("Pénztár leltár"), made for one printout.
class TfrmProvancsRep : public QWidget {
public:
    explicit TfrmProvancsRep(QWidget* parent = nullptr);

    TWreport* Wreport1;
    TWGroup* WGroup1;
    TWDetail* WDetail1;
    TWHeader* WHeader1;
    TWFooter* WFooter1;

    TWElement* Element(const char* name) const;
};

// "Pénztár rovancs": counts the notes and coins of the till against the
// book balance. Created for one use and freed.
class TfrmProvancs : public QDialog {
public:
    static const std::vector<int>& Denominations();

    explicit TfrmProvancs(ReportContextSource context, QWidget* parent = nullptr);

    double BookBalance();
    void Recalculate();
    void bbnNyomtatClick();
    void bbnResetClick();
    void dteDatumExit();

    QFrame* pnlBeall;
    QLabel* lblCegnev;
    TdateEdit* dteDatum;
    TCurrencyEdit* cedKonyvszerint;
    QFrame* pnlPenzek;
    TCurrencyEdit* cedLeltar;
    TCurrencyEdit* cedHiany;
    TCurrencyEdit* cedTobblet;
    QPushButton* bbnNyomtat;
    QPushButton* bbnReset;
    QPushButton* bbnMegsem;
    TUniSQLQuery sqlKonyvszerint;

    // The row edits of a denomination.
    TCurrencyEdit* Count(int denomination) const;
    TCurrencyEdit* RowValue(int denomination) const;

protected:
    void showEvent(QShowEvent* event) override;
    // No button is the default: Enter presses only the button that has the
    // keyboard.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        TCurrencyEdit* denomination;
        TCurrencyEdit* count;
        TCurrencyEdit* value;
    };
    // The count edits of the panel in child order, found by name.
    std::vector<Row> Rows() const;

    ReportContextSource m_contextSource;
    TReportContext m_context; // read at the start of every run
};

void ShowCashCount(ReportContextSource context, QWidget* parent);

} // namespace karvo
