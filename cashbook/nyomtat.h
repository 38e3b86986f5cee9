#pragma once

#include "cashbook/reportrun.h"
#include "cashbook/wreport.h"
#include "dbaccess/unisqltable.h"
#include "foundation/sbldialog.h"
#include "platform/editmask.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace karvo {

// The Hungarian words of the integer part of an amount ("Kettőezer-ötszáz");
// a single blank for amounts below 1.
QString AmountInWords(double value);

// Makes the band `delta` pixels higher and moves its children down as much.
void ShiftBandContent(QWidget* band, int delta);

// "Bizonylat nyomtatás": prints vouchers by number range through the
// designer. Created once and kept; direct callers set DirectPrint, put one
// number into both range fields and call PrintVouchers.
class TfrmNyomtat : public TfrmSblDialog {
public:
    explicit TfrmNyomtat(ReportContextSource context, QWidget* parent = nullptr);

    bool DirectPrint = false;
    // With DirectPrint: the kind of the voucher to print ("Bevétel" or
    // "Kiadás"); the other kind's voucher of the same number stays out.
    QString DirectKind;

    // ReadVouchers, then PrintReadVouchers.
    void PrintVouchers();
    // Reads the vouchers of the range (with DirectPrint, of DirectKind) as
    // the table holds them now; shows nothing, so it may run under a lock.
    void ReadVouchers();
    // Prints what ReadVouchers read through the designer; says so when it
    // read no voucher.
    void PrintReadVouchers();
    void WHeader1Enter();
    void medTolExit();

    QLineEdit* medTol;
    QLineEdit* medIg;
    QPushButton* bbnOk;
    QPushButton* bbnKerMegse;
    QScrollArea* ScrollBox1;
    TUniSQLQuery sqlJelent;
    DataSource dsJelent{&sqlJelent};

    TWreport* Wreport1;
    TWGroup* WGroup1;
    TWHeader* WHeader1;
    TWDetail* WDetail1;
    TWFooter* WFooter1;

    QString RangeFrom() const;
    QString RangeTo() const;
    void SetRange(const QString& from, const QString& to);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildReport(QWidget* holder);
    TWField* Hinted(const char* name) const;
    QString Column(const char* name) const;
    // "azaz ***<words>*** <currency> készpénzt" of the current row; a line
    // too long for its box may break after every part of the number.
    QString WordsLine() const;
    bool WordsFitOneLine(const QString& line) const;
    bool AllWordsFitOneLine();

    ReportContextSource m_contextSource;
    TReportContext m_context; // read at the start of every run
    EditMask m_rangeMask;
};

} // namespace karvo
