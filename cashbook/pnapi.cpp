/*
 * Lists the closing cash balance of the days with movement in a period that lies within one
 * calendar year. The dialog supplies the dates, and the queries supply sums per day, sums from
 * before the year and the company settings. A run loads the sums into the Days table, which starts
 * at 1 January, chains the closing balances through it, and only then blanks the days that are not
 * to be printed. The remaining days are pushed one by one through the report group by way of field
 * hints, followed by footer totals, and the designer is started last.
 */
#include "cashbook/pnapi.h"

#include "cashbook/reportlayout.h"
#include "cashbook/storno.h"
#include "foundation/atmeretez.h"
#include "foundation/formuzeno.h"
#include "foundation/stilus.h"
#include "platform/fields.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <cmath>
#include <memory>

namespace karvo {

namespace {

// Used for the layout, for the report data and for the XML path given to the designer, which must
// match.
const QString kTemplateName = QStringLiteral("PnzNapi");

// The hourglass for as long as the list runs, whatever way it ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack. A copied object would restore twice for a single set
    // and so remove a cursor that belongs to someone else.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Picks the digits by position and skips characters 4 and 7, whatever separator they hold:
// 2024.03.05 becomes 20240305. It needs a four-digit year and two-digit month and day.
QString DigitsOf(const QString& dateText)
{
    return dateText.mid(0, 4) + dateText.mid(5, 2) + dateText.mid(8, 2);
}

// The reverse of DigitsOf for an eight-digit key: 20240305 becomes 2024.03.05.
QString DottedDate(const QString& key)
{
    return key.mid(0, 4) + u'.' + key.mid(4, 2) + u'.' + key.mid(6, 2);
}

// Sums one kind of voucher dated strictly before the given day. The run passes 1 January, so that
// day itself is left to the daily sums and is not counted twice.
QStringList BeforeYearSql(const QString& column, const QString& kind)
{
    return {QStringLiteral("select sum(osszeg) as %1 from penztar").arg(column),
            QStringLiteral("where kibe = '%1' and %2 and datum < ':PDATUMTOL'").arg(kind, NotReversedSql())};
}

} // namespace

TFormPnapi::TFormPnapi(ReportContextSource context, QWidget* parent)
    : QDialog(parent), m_contextSource(std::move(context)), m_context(m_contextSource())
{
    setObjectName(QStringLiteral("FormPnapi"));
    setWindowTitle(QStringLiteral("Pénztár napi záróegyenleg"));
    resize(400, 190);
    PlaceComponent<QLabel>(this, QStringLiteral("Label1"), 16, 28, 50, 16)->setText(QStringLiteral("Időszak:"));
    dateEditTol = PlaceComponent<TdateEdit>(this, QStringLiteral("dateEditTol"), 80, 24, 100, 21);
    PlaceComponent<QLabel>(this, QStringLiteral("Label2"), 184, 28, 28, 16)->setText(QStringLiteral("-tól"));
    dateEditIg = PlaceComponent<TdateEdit>(this, QStringLiteral("dateEditIg"), 216, 24, 100, 21);
    PlaceComponent<QLabel>(this, QStringLiteral("Label3"), 320, 28, 28, 16)->setText(QStringLiteral("-ig"));
    PlaceComponent<QLabel>(this, QStringLiteral("Label4"), 16, 64, 60, 16)->setText(QStringLiteral("Lista kelte:"));
    dateEditdatum = PlaceComponent<TdateEdit>(this, QStringLiteral("dateEditdatum"), 80, 60, 100, 21);
    BTnOk = PlaceComponent<QPushButton>(this, QStringLiteral("BTnOk"), 80, 130, 110, 28);
    BtnCANCEL = PlaceComponent<QPushButton>(this, QStringLiteral("BtnCANCEL"), 210, 130, 110, 28);
    BtnCANCEL->setText(QStringLiteral("&Bezárás"));
    SetCancelButton(BtnCANCEL, true);
    SetButtonModalResult(BtnCANCEL, 5);
    BuildReport(PlaceReportHolder(this, ScrollBox1, 760, 300));

    for (TUniSQLQuery* query : {&QPnznapi, &Qceg, &QAthozatB, &QAthozatK})
        query->SetDatabase(m_context.Database);
    // Gives one row per day and kind, so a day with both incomes and expenses comes as two rows.
    // There is no lower date limit; the run skips the rows of earlier years.
    QPnznapi.SetSQL({QStringLiteral("select datum as DATUM2, sum(osszeg) as BEVETEL, 0.0 as KIADAS, kibe as KIBE from penztar"),
                     QStringLiteral("where %1 and datum <= ':PDATUMIG' and kibe = 'Bevétel' group by datum, kibe").arg(NotReversedSql()),
                     QStringLiteral("union all"),
                     QStringLiteral("select datum, 0.0, sum(osszeg), kibe from penztar"),
                     QStringLiteral("where %1 and datum <= ':PDATUMIG' and kibe = 'Kiadás' group by datum, kibe").arg(NotReversedSql())});
    Qceg.SetSQL({QStringLiteral("select CEGNEV CEGNEV1, PENZNEM, NYITOSSZEG from pnzbeall")});
    QAthozatB.SetSQL(BeforeYearSql(QStringLiteral("ATHOZATB"), QStringLiteral("Bevétel")));
    QAthozatK.SetSQL(BeforeYearSql(QStringLiteral("ATHOZATK"), QStringLiteral("Kiadás")));

    connect(BTnOk, &QPushButton::clicked, this, Guarded([this] { BTnOkClick(); }));
    // Ends with the same result, 5, that is set on the button above, which keeps closing apart
    // from the Accepted of a finished run.
    connect(BtnCANCEL, &QPushButton::clicked, this, Guarded([this] { done(5); }));
    SetupForm(this, std::uint32_t(StyleSettings.NormalColor), std::uint32_t(StyleSettings.NormalTextColor));
    SetHelpContextAll(this, 2200);
}

TFormPnapi::~TFormPnapi() = default;

// Company name and currency are bound to the columns CEGNEV1 and PENZNEM of the settings query, so
// that query must be open while records are written. The day cells have no binding: the run sets
// their hints before each record.
void TFormPnapi::BuildReport(QWidget* holder)
{
    const QFont sans10 = ReportFont(QStringLiteral("MS Sans Serif"), 10);
    const QFont sans11 = ReportFont(QStringLiteral("MS Sans Serif"), 11);
    Wreport1 = PlaceComponent<TWreport>(holder, QStringLiteral("Wreport1"), 0, 0, 750, 240);
    Wreport1->Datasource = &DsPnzjel;
    WGroup1 = PlaceComponent<TWGroup>(Wreport1, QStringLiteral("WGroup1"), 0, 0, 745, 230);

    WHeader1 = PlaceComponent<TWHeader>(WGroup1, QStringLiteral("WHeader1"), 0, 0, 745, 100);
    auto* company = PlaceElement<TWField>(WHeader1, QStringLiteral("WFCegnev"), 8, 8, 241, 17, sans11);
    company->SetDataSource(&DsCeg);
    company->SetDataField(QStringLiteral("CEGNEV1"));
    PlaceElement<TWPageNo>(WHeader1, QStringLiteral("WPageNo1"), 514, 0, 71, 16, sans10, Qt::AlignRight);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel1"), 592, 0, 30, 16, sans10, Qt::AlignLeft, QStringLiteral(".Lap"));
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel2"), 192, 24, 256, 16, ReportFont(QStringLiteral("MS Sans Serif"), 11, true),
                          Qt::AlignLeft, QStringLiteral("PÉNZTÁR NAPI ZÁRÓEGYENLEGEK"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("WFkelte"), 544, 24, 81, 17, sans10);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel3"), 8, 48, 65, 16, sans10, Qt::AlignRight, QStringLiteral("Pénznem:"));
    auto* currency = PlaceElement<TWField>(WHeader1, QStringLiteral("WFPenznem"), 80, 48, 41, 17, sans10);
    currency->SetDataSource(&DsCeg);
    currency->SetDataField(QStringLiteral("PENZNEM"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("WFDatumtol"), 256, 48, 69, 17, sans10, Qt::AlignRight);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel4"), 328, 48, 30, 16, sans10, Qt::AlignLeft, QStringLiteral("-tól"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("WFDatumIg"), 368, 48, 69, 17, sans10, Qt::AlignRight);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel5"), 440, 48, 30, 16, sans10, Qt::AlignLeft, QStringLiteral("-ig"));
    struct Title {
        const char* caption;
        int left;
    };
    // Incremented before use, so the four titles become WLabel6 to WLabel9 and the footer goes on
    // with WLabel10. Adding a title here would collide with that name.
    int titleNo = 5;
    for (const Title& t : {Title{"Bevétel", 120}, Title{"Kiadás", 216}, Title{"Forgalom", 328}, Title{"Záró egyenleg", 448}}) {
        const QString caption = QString::fromUtf8(t.caption);
        PlaceElement<TWLabel>(WHeader1, QStringLiteral("WLabel%1").arg(++titleNo), t.left, 80,
                              QFontMetrics(sans10).horizontalAdvance(caption), 16, sans10, Qt::AlignLeft, caption);
    }

    WDetail1 = PlaceComponent<TWDetail>(WGroup1, QStringLiteral("WDetail1"), 0, 100, 745, 25);
    struct Cell {
        const char* name;
        int left, width;
        Qt::Alignment align;
    };
    const Cell cells[] = {{"WFNO", 8, 17, Qt::AlignRight},       {"WFDatum", 40, 49, Qt::AlignLeft},
                          {"WBevetel", 96, 65, Qt::AlignRight},  {"WKiadas", 184, 65, Qt::AlignRight},
                          {"WForgalom", 296, 89, Qt::AlignRight}, {"WFEgyenleg", 416, 113, Qt::AlignRight},
                          {"WFNap", 528, 65, Qt::AlignRight}};
    for (const Cell& c : cells)
        PlaceElement<TWField>(WDetail1, QString::fromLatin1(c.name), c.left, 2, c.width, 17, sans10, c.align);

    WFooter1 = PlaceComponent<TWFooter>(WGroup1, QStringLiteral("WFooter1"), 0, 125, 745, 97);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel10"), 8, 8, 50, 13, font(), Qt::AlignLeft, QStringLiteral("Összesen"));
    PlaceElement<TWField>(WFooter1, QStringLiteral("WFForgalom2"), 296, 8, 89, 17, sans10, Qt::AlignRight);
    PlaceElement<TWField>(WFooter1, QStringLiteral("WFEgyenleg2"), 448, 8, 81, 17, sans10, Qt::AlignRight);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel11"), 8, 40, 65, 16, sans10, Qt::AlignLeft, QStringLiteral("Összesen:"));
    PlaceElement<TWField>(WFooter1, QStringLiteral("Wforgalmasnap"), 80, 40, 33, 17, sans10, Qt::AlignRight);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel12"), 122, 40, 420, 16, sans10, Qt::AlignLeft,
                          QStringLiteral("napon volt forgalom, ezek záró egyenlegeinek egyszerü átlaga:"));
    PlaceElement<TWField>(WFooter1, QStringLiteral("WFATLAG2"), 552, 40, 89, 17, ReportFont(QStringLiteral("MS Sans Serif"), 10, true), Qt::AlignRight);
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel13"), 120, 64, 160, 16, sans10, Qt::AlignLeft, QStringLiteral("Napi forgalmak átlaga:"));
    PlaceElement<TWField>(WFooter1, QStringLiteral("WFAtlagF"), 544, 64, 97, 17, ReportFont(QStringLiteral("MS Sans Serif"), 10, true), Qt::AlignRight);
}

// Finds a report element by the object name given in BuildReport, and returns null if there is
// none. Callers do not test for that, so names must be changed in both places.
TWElement* TFormPnapi::Element(const char* name) const
{
    return Wreport1->findChild<TWElement*>(QString::fromLatin1(name));
}

// Sets the dates each time the dialog is shown, from 1 January of the current year to today with
// today as list date. These defaults fit the run's rules: ordered dates, a single year, and a list
// date not before the end.
void TFormPnapi::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    BTnOk->setText(StyleSettings.CrTab == 1 ? QStringLiteral("F9 Rendben") : QStringLiteral("&Rendben"));
    int year = 0, month = 0, day = 0;
    DecodeDate(Today(), year, month, day);
    dateEditTol->SetValue(EncodeDate(year, 1, 1));
    dateEditIg->SetValue(Today());
    dateEditdatum->SetValue(Today());
}

// F9 runs the list whatever the setting. Enter runs it when CrTab is 2, moves to the next field
// when it is 1, and otherwise falls through to QDialog.
void TFormPnapi::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_F9 || (enter && StyleSettings.CrTab == 2)) {
        BTnOkClick();
        return;
    }
    if (enter && StyleSettings.CrTab == 1) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Going through the button ends the dialog with result 5, where QDialog's own handling of
        // Escape would reject it.
        BtnCANCEL->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns the index of the day in Days, or -1 if the key is not there. It has to be used while the
// table still has its full keys, as the run later blanks some of them.
int TFormPnapi::FindDay(const QString& key) const
{
    for (int i = kDays - 1; i >= 0; --i)
        if (Days[size_t(i)].key == key)
            return i;
    return -1;
}

// Shows the message and puts the focus on the date to be corrected. The result is false in every
// case, and the run discards it.
bool TFormPnapi::Refuse(const QString& text, TdateEdit* focus)
{
    ShowMessageForm(text, QString());
    focus->setFocus();
    return false;
}

// Reads the single sum in column 0 and takes 0 if there is no row. Closing the query lets the next
// run set a new parameter and open it again.
double TFormPnapi::SumOf(TUniSQLQuery& query, const QString& yearStart)
{
    query.SetParam(QStringLiteral("PDATUMTOL"), yearStart);
    query.Open();
    query.First();
    const double sum = query.Eof() ? 0 : query.Fields(0).AsFloat();
    query.Close();
    return sum;
}

// Stops at the first date that is refused and leaves the dialog open. After that the order
// matters: load the days, chain the balances, blank the unprinted days, write the records.
void TFormPnapi::BTnOkClick()
{
    for (TdateEdit* date : {dateEditTol, dateEditIg, dateEditdatum})
        if (!date->CheckDate())
            return;
    m_context = m_contextSource();
    for (TUniSQLQuery* query : {&QPnznapi, &Qceg, &QAthozatB, &QAthozatK})
        query->SetDatabase(m_context.Database);
    QString from, to;
    {
        from = DigitsOf(dateEditTol->Text());
        to = DigitsOf(dateEditIg->Text());
        // The refusals show with the normal cursor.
        if (dateEditTol->Value() > dateEditIg->Value())
            return (void)Refuse(QStringLiteral("Az Időszak megadása hibás"), dateEditTol);
        // Days covers a single year counted from 1 January, so a period reaching into the next
        // year could not be held in it.
        if (dateEditTol->Text().left(4) != dateEditIg->Text().left(4))
            return (void)Refuse(QStringLiteral("Az Időszak nem nyúlhat át éven!"), dateEditTol);
        if (dateEditIg->Value() > dateEditdatum->Value())
            return (void)Refuse(QStringLiteral("A Lista kelte nem lehet kisebb mint az időszak vége"), dateEditdatum);
        BusyCursor busy;

        QPnznapi.SetParam(QStringLiteral("PDATUMIG"), to);
        QPnznapi.Open();
        Qceg.Open();
        Qceg.First();

        // Index k is the day k days after 1 January: 59 is 1 March in an ordinary year and 29
        // February in a leap year.
        const TDateTime yearStart = EncodeDate(from.left(4).toInt(), 1, 1);
        for (int k = 0; k < kDays; ++k)
            Days[size_t(k)] = TPnapiDay{DateToDigits(yearStart + k)};
        for (QPnznapi.First(); !QPnznapi.Eof(); QPnznapi.Next()) {
            const QString date = QPnznapi.FieldByName(QStringLiteral("DATUM2")).AsString();
            // Keys written as year, month and day sort as text in date order. Rows of earlier
            // years are dropped here because the two BeforeYearSql queries already count them.
            if (date < Days[0].key)
                continue;
            const int at = FindDay(date);
            if (at < 0)
                continue;
            // Added rather than assigned, since the income and expense of a day arrive in separate
            // rows, each with zero for the other amount.
            Days[size_t(at)].income += QPnznapi.FieldByName(QStringLiteral("BEVETEL")).AsFloat();
            Days[size_t(at)].expense += QPnznapi.FieldByName(QStringLiteral("KIADAS")).AsFloat();
        }
        QPnznapi.Close();

        const QString firstOfYear = from.left(4) + QStringLiteral("0101");
        // Net movement of all earlier years; together with the configured opening amount it is the
        // balance on the morning of 1 January.
        const double before = SumOf(QAthozatB, firstOfYear) - SumOf(QAthozatK, firstOfYear);
        const double opening = Qceg.Eof() ? 0 : Qceg.FieldByName(QStringLiteral("NYITOSSZEG")).AsFloat();
        // The chain runs from 1 January even if the period starts later, because each closing
        // builds on the one before. With opening 1000 and earlier net 500, a first day of 300
        // income and 100 expense closes at 1700.
        for (int k = 0; k < kDays; ++k) {
            TPnapiDay& d = Days[size_t(k)];
            const double previous = k == 0 ? opening + before : Days[size_t(k - 1)].closing;
            d.closing = previous + d.income - d.expense;
            // Turnover is the size of the day's net change, not the sum of both sides: income 100
            // and expense 300 give 200.
            d.turnover = std::fabs(d.income - d.expense);
        }
        int lastDay = -1;
        for (int k = 0; k < kDays; ++k) {
            TPnapiDay& d = Days[size_t(k)];
            // The index is noted before the key can be blanked below; the carried balance may need
            // this day's closing.
            if (d.key == to)
                lastDay = k;
            // Days outside the period are replaced entirely. This must wait until the balances are
            // chained, as they pass through these days.
            if (d.key < from || d.key > to)
                d = TPnapiDay{QString(8, u' ')};
            // A day without movement loses its key but keeps its closing balance. Each side is
            // tested alone, so a day with 200 in and 200 out is still listed. The small limit
            // absorbs rounding in the sums. Blanks sort before digits, so the later comparisons
            // with the start date pass over such days.
            if (std::fabs(d.income) < 0.001 && std::fabs(d.expense) < 0.001)
                d.key = QString(10, u' ');
        }

        Element("WFDatumtol")->SetHint(dateEditTol->Text());
        Element("WFDatumIg")->SetHint(dateEditIg->Text());
        Element("WFkelte")->SetHint(dateEditdatum->Text());

        ReportToWorkFolder output(*Wreport1, m_context);
        CreateTemplateFolders(m_context);
        Wreport1->BeginReportData(kTemplateName);
        Wreport1->WriteLayout(m_context.CommonTemplateFolder(), kTemplateName);

        // Looks for the first day that will be printed. Index 365, 31 December of a leap year, is
        // not searched but is the starting value, and its key is tested again below.
        int first = 365;
        for (int k = 0; k < 365; ++k)
            if (Days[size_t(k)].key >= from) {
                first = k;
                break;
            }
        // If the first printed day is not 1 January, a carried-over line goes ahead of it. It has
        // no number and does not enter the counts or sums.
        if (first > 0) {
            for (const char* name : {"WFNO", "WBevetel", "WKiadas", "WForgalom"})
                Element(name)->SetHint(QString());
            Element("WFDatum")->SetHint(QStringLiteral("Áthozat"));
            const TPnapiDay& d = Days[size_t(first)];
            double carried = 0;
            if (d.key >= from)
                carried = d.closing - d.income + d.expense;
            else if (lastDay >= 0)
                carried = Days[size_t(lastDay)].closing;
            Element("WFEgyenleg")->SetHint(FormatWholeAmount(carried));
            WGroup1->ProcessRecord(output.printer());
        }
        int count = 0;
        double closingSum = 0, turnoverSum = 0;
        for (const TPnapiDay& d : Days) {
            // Leaves out the blanked days, whose keys are smaller than any start date.
            if (d.key < from || d.key > to)
                continue;
            Element("WFDatum")->SetHint(DottedDate(d.key));
            Element("WBevetel")->SetHint(FormatWholeAmount(d.income));
            Element("WKiadas")->SetHint(FormatWholeAmount(d.expense));
            Element("WFEgyenleg")->SetHint(FormatWholeAmount(d.closing));
            Element("WForgalom")->SetHint(FormatWholeAmount(d.turnover));
            closingSum += d.closing;
            turnoverSum += d.turnover;
            ++count;
            // Set after the count is raised, so numbering starts at 1 and its last value is the
            // number of days listed.
            Element("WFNO")->SetHint(QString::number(count));
            WGroup1->ProcessRecord(output.printer());
        }
        Element("WFForgalom2")->SetHint(FormatWholeAmount(turnoverSum));
        Element("WFEgyenleg2")->SetHint(FormatWholeAmount(closingSum));
        for (const char* name : {"Wforgalmasnap", "WFATLAG2", "WFAtlagF"})
            Element(name)->SetHint(QString());
        // Avoids dividing by zero; without listed days the three fields stay empty. The averages
        // cover days with movement only: closings of 1500, 1700 and 1600 give 4800 / 3 = 1600.
        if (count > 0) {
            Element("Wforgalmasnap")->SetHint(QString::number(count));
            Element("WFATLAG2")->SetHint(FormatWholeAmount(closingSum / count));
            Element("WFAtlagF")->SetHint(FormatWholeAmount(turnoverSum / count));
        }
        Wreport1->EndReportData();
        // Closed only after the report data is complete, because the header takes company and
        // currency from it.
        Qceg.Close();
    }
    // The block above has ended, so the normal cursor is back and the report output object is
    // destroyed before the designer starts.
    RunDesigner(m_context,
                {m_context.WorkDir + kTemplateName + QStringLiteral(".xml"), m_context.CommonTemplateFolder(),
                 m_context.ProgramDir + QStringLiteral("sema/") + m_context.DatabaseName + QStringLiteral("/")},
                AfterRun::RestoreAndActivate);
    done(QDialog::Accepted);
    SetCurrencyDecimals(2);
}

// Builds a new dialog for each call, waits until it ends and deletes it on return. The result of
// exec is not used, so callers cannot tell a finished list from a closed dialog.
void ShowDailyBalances(ReportContextSource context, QWidget* parent)
{
    auto dialog = std::make_unique<TFormPnapi>(std::move(context), parent);
    CentreOverMainForm(dialog.get());
    dialog->exec();
}

} // namespace karvo
