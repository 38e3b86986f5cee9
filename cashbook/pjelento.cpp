/*
 * Asks for a period and turns its vouchers into a printable cash report with opening, running and
 * closing balances. The constructor builds the dialog, the report bands and the two queries; OK
 * starts bbnKerOkClick, which computes the totals, fills header and footer elements by name,
 * writes layout and data to files and hands them to the designer. While the data is written, the
 * detail band calls back into the dialog, which carries the row number and the running balance
 * from voucher to voucher in members. Those members must therefore be set before the writing
 * begins.
 */
#include "cashbook/pjelento.h"

#include "cashbook/penzdb.h"
#include "cashbook/reportlayout.h"
#include "cashbook/storno.h"
#include "foundation/atmeretez.h"
#include "foundation/uzeno.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <memory>

namespace karvo {

namespace {

// Base name of both the layout (.frm) and the data file (.xml); the existence check and the
// designer call build their paths from it.
const QString kTemplateName = QStringLiteral("penztarjelento");

// Both periods' statements: incomes first, then expenses.
const QStringList kTotalsSql = {
    QStringLiteral("select 1 as sor, sum(osszeg) as osszBevetel from penztar"),
    QStringLiteral("where kibe = 'Bevétel' and ") + NotReversedSql(),
    QStringLiteral("and datum >= ':datumtol' and datum <= ':datumig'"),
    QStringLiteral("union all"),
    QStringLiteral("select 2, sum(osszeg) from penztar"),
    QStringLiteral("where kibe = 'Kiadás' and ") + NotReversedSql(),
    QStringLiteral("and datum >= ':datumtol' and datum <= ':datumig'"),
    QStringLiteral("order by sor"),
};

// Cancelled vouchers are listed here, unlike in the totals, and get a mark when printed. Each half
// of the union supplies 0.00 for the amount it does not have, so a row can be booked as balance +
// bevetel - kiadas whatever its kind. The sort order is also the order in which the running
// balance builds up.
const QStringList kVouchersSql = {
    QStringLiteral("select bizszam, datum, nev, szoveg1, szoveg2, szoveg3, storno, osszeg as bevetel, 0.00 as kiadas, kibe"),
    QStringLiteral("from penztar where kibe = 'Bevétel' and datum >= ':datumtol' and datum <= ':datumig'"),
    QStringLiteral("union all"),
    QStringLiteral("select bizszam, datum, nev, szoveg1, szoveg2, szoveg3, storno, 0.00 as bevetel, osszeg as kiadas, kibe"),
    QStringLiteral("from penztar where kibe = 'Kiadás' and datum >= ':datumtol' and datum <= ':datumig'"),
    QStringLiteral("order by datum, kibe, bizszam"),
};

} // namespace

// m_contextSource is declared before m_context in the class and is therefore initialised first;
// swapped, m_context would call a source that does not exist yet. BuildReport may run before the
// queries are set up, because it only passes on the address of dsPjelent, a member that exists
// before this body starts.
TfrmPjelento::TfrmPjelento(ReportContextSource context, QWidget* parent)
    : TfrmSblDialog(parent), m_contextSource(std::move(context)), m_context(m_contextSource())
{
    setObjectName(QStringLiteral("frmPjelento"));
    setWindowTitle(QStringLiteral("Pénztárjelentő"));
    resize(380, 170);
    PlaceComponent<QLabel>(this, QStringLiteral("Label1"), 16, 28, 50, 16)->setText(QStringLiteral("Időszak:"));
    dteTol = PlaceComponent<TdateEdit>(this, QStringLiteral("dteTol"), 70, 24, 100, 21);
    PlaceComponent<QLabel>(this, QStringLiteral("Label2"), 174, 28, 28, 16)->setText(QStringLiteral("-tól"));
    dteIg = PlaceComponent<TdateEdit>(this, QStringLiteral("dteIg"), 206, 24, 100, 21);
    PlaceComponent<QLabel>(this, QStringLiteral("Label3"), 310, 28, 28, 16)->setText(QStringLiteral("-ig"));
    chbSzoveg = PlaceComponent<QCheckBox>(this, QStringLiteral("chbSzoveg"), 70, 60, 220, 17);
    chbSzoveg->setText(QStringLiteral("Szövegsorok megjelenítése"));
    PlaceOkCancelButtons(this, bbnKerOk, QStringLiteral("bbnKerOk"), bbnKerMegse, 70, 110);
    BuildReport(PlaceReportHolder(this, ScrollBox1, 700, 300));

    for (TUniSQLQuery* query : {&sqlPjelent, &sqlOsszegzo})
        query->SetDatabase(m_context.Database);
    sqlPjelent.setObjectName(QStringLiteral("sqlPjelent"));
    sqlPjelent.SetSQL(kVouchersSql);
    // The field names must match the columns of kVouchersSql and the names bound in BuildReport; a
    // column renamed in one place has to be renamed in all three.
    for (const char* name : {"bizszam", "datum", "nev", "szoveg1", "szoveg2", "szoveg3", "storno"})
        sqlPjelent.AddField<StringField>(QString::fromLatin1(name), 40);
    for (const char* name : {"bevetel", "kiadas"})
        sqlPjelent.AddField<FloatField>(QString::fromLatin1(name))->SetCurrency(true);
    sqlPjelent.AddField<StringField>(QStringLiteral("kibe"), 7);
    sqlOsszegzo.setObjectName(QStringLiteral("sqlOsszegzo"));
    sqlOsszegzo.SetSQL(kTotalsSql);

    // accept() is reached only after a finished run; on false the dialog stays open with the dates
    // as entered.
    connect(bbnKerOk, &QPushButton::clicked, this, Guarded([this] {
        if (bbnKerOkClick())
            accept();
    }));
    connect(bbnKerMegse, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
    SetHelpContextAll(this, 2000);
    // The end date is set first because the start is computed from it. Both ends belong to the
    // period, so the default covers 31 days: an end of 31 March gives a start of 1 March.
    dteIg->SetValue(Today());
    dteTol->SetValue(dteIg->Value() - 30);
}

// Elements without a data field get their text later through SetHint, from bbnKerOkClick or
// WDetail1Enter. Both find them by the object names given here, so a renamed element needs its
// lookups renamed as well.
void TfrmPjelento::BuildReport(QWidget* holder)
{
    const QFont form = font();
    const QFont bold8 = ReportFont(QStringLiteral("MS Sans Serif"), 8, true);
    Wreport1 = PlaceComponent<TWreport>(holder, QStringLiteral("Wreport1"), 0, 0, 690, 260);
    Wreport1->Datasource = &dsPjelent;
    WGroup1 = PlaceComponent<TWGroup>(Wreport1, QStringLiteral("WGroup1"), 0, 0, 681, 240);
    WGroup1->Datasource = &dsPjelent;

    WHeader1 = PlaceComponent<TWHeader>(WGroup1, QStringLiteral("WHeader1"), 0, 0, 681, 113);
    WHeader1->BorderSize = 1;
    WHeader1->RepeatNewpage = true;
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("wfdCimsor"), 259, 1, 161, 16, ReportFont(QStringLiteral("MS Sans Serif"), 10, true),
                          Qt::AlignHCenter, QStringLiteral("Időszaki pénztárjelentő"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdIdoszak"), 308, 24, 65, 17, form);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdCeg"), 8, 40, 65, 17, form);
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("wlbPenznem"), 600, 40, 47, 13, form, Qt::AlignRight, QStringLiteral("Pénznem:"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdPenznem"), 652, 40, 21, 17, form);
    struct Title {
        const char* name;
        const char* caption;
        int left, width;
        Qt::Alignment align;
    };
    // The right-aligned amount headings share left and width with the columns below: Bevétel ends
    // at 392 + 89 = 481, as do wfdNyitoBevetel and wfdBevetel.
    const Title titles[] = {{"wlbNo", "No.", 8, 21, Qt::AlignLeft},
                            {"wlbBizszam", "Bizonylatszám", 56, 80, Qt::AlignLeft},
                            {"wlbDatum", "Dátum", 136, 37, Qt::AlignLeft},
                            {"wlbBefFelv", "Befizető / felvevő", 192, 103, Qt::AlignLeft},
                            {"wlbBevetel", "Bevétel", 392, 89, Qt::AlignRight},
                            {"wlbKiadas", "Kiadás", 496, 89, Qt::AlignRight},
                            {"wlbEgyen", "Egyenleg", 592, 81, Qt::AlignRight}};
    for (const Title& t : titles)
        PlaceElement<TWLabel>(WHeader1, QString::fromLatin1(t.name), t.left, 64, t.width, 13, bold8, t.align,
                              QString::fromUtf8(t.caption));
    PlaceElement<TWLabel>(WHeader1, QStringLiteral("wlbNyito"), 8, 94, 73, 13, form, Qt::AlignLeft, QStringLiteral("Nyitó egyenleg:"));
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdNyitoBevetel"), 392, 94, 89, 17, form, Qt::AlignRight);
    PlaceElement<TWField>(WHeader1, QStringLiteral("wfdNyitoKiadas"), 496, 94, 89, 17, form, Qt::AlignRight);

    WDetail1 = PlaceComponent<TWDetail>(WGroup1, QStringLiteral("WDetail1"), 0, 113, 681, 65);
    WDetail1->BorderSize = 1;
    WDetail1->OnEnter = [this] { WDetail1Enter(); };
    PlaceElement<TWField>(WDetail1, QStringLiteral("WlbNumero"), 0, 4, 33, 17, form, Qt::AlignRight);
    PlaceElement<TWField>(WDetail1, QStringLiteral("WFStorno"), 35, 4, 15, 17, form, Qt::AlignRight);
    struct Bound {
        const char* name;
        const char* field;
        int left, top, width;
        Qt::Alignment align;
    };
    // The three text lines stand 12 apart under the name; bbnKerOkClick unbinds them by these
    // names when the operator does not want them.
    const Bound bound[] = {{"wfdBizszam", "bizszam", 56, 4, 65, Qt::AlignLeft},
                           {"wfdDatum", "datum", 136, 4, 53, Qt::AlignLeft},
                           {"wfdBefFelv", "nev", 192, 4, 233, Qt::AlignLeft},
                           {"wfdBevetel", "bevetel", 392, 4, 89, Qt::AlignRight},
                           {"wfdKiadas", "kiadas", 496, 4, 89, Qt::AlignRight},
                           {"wfdSz1", "szoveg1", 192, 16, 449, Qt::AlignLeft},
                           {"wfdSz2", "szoveg2", 192, 28, 449, Qt::AlignLeft},
                           {"wfdSz3", "szoveg3", 192, 40, 449, Qt::AlignLeft}};
    for (const Bound& b : bound) {
        auto* field = PlaceElement<TWField>(WDetail1, QString::fromLatin1(b.name), b.left, b.top, b.width, 17, form, b.align);
        field->SetDataSource(&dsPjelent);
        field->SetDataField(QString::fromLatin1(b.field));
    }
    // The balance column holds the widest amount a voucher can carry, either
    // sign, as the designer draws it; it grows to the left, under its heading.
    const QFontMetrics drawn(DrawnFont(form));
    // Never narrower than the heading's 81. The left edge is 673 minus the width, so the right
    // edge stays at 673 = 592 + 81, where the heading ends: a width of 95 would start the field at
    // 578.
    const int balanceWidth = std::max({81, drawn.horizontalAdvance(FormatThousands(AmountColumnLimit().highest)) + 2,
                                       drawn.horizontalAdvance(FormatThousands(AmountColumnLimit().lowest)) + 2});
    PlaceElement<TWField>(WDetail1, QStringLiteral("wfdAktEgyenleg"), 673 - balanceWidth, 4, balanceWidth, 17, form,
                          Qt::AlignRight);

    WFooter1 = PlaceComponent<TWFooter>(WGroup1, QStringLiteral("WFooter1"), 0, 178, 681, 57);
    WFooter1->BorderSize = 1;
    WFooter1->RepeatNewpage = true;
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel1"), 8, 8, 140, 13, bold8, Qt::AlignLeft, QStringLiteral("Tárgyidőszak összesen:"));
    PlaceElement<TWLabel>(WFooter1, QStringLiteral("WLabel2"), 8, 32, 90, 13, bold8, Qt::AlignLeft, QStringLiteral("Záróegyenleg:"));
    // The income sums are 97 wide instead of 89 but start 8 further left, so they still end at
    // 481, flush with the income column above.
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdOsszesBev"), 384, 8, 97, 17, bold8, Qt::AlignRight);
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdOsszesKiad"), 496, 8, 89, 17, bold8, Qt::AlignRight);
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdZaroBev"), 384, 32, 97, 17, bold8, Qt::AlignRight);
    PlaceElement<TWField>(WFooter1, QStringLiteral("wfdZaroKiad"), 496, 32, 89, 17, bold8, Qt::AlignRight);
}

// Gives null for a name BuildReport did not place. The callers use the result at once, so each
// name they pass must exist there.
TWElement* TfrmPjelento::Element(const char* name) const
{
    return Wreport1->findChild<TWElement*>(QString::fromLatin1(name));
}

void TfrmPjelento::showEvent(QShowEvent* event)
{
    TfrmSblDialog::showEvent(event);
    dteTol->setFocus();
}

// A run closes its queries itself; this catches one left open when an exception cut the run short.
void TfrmPjelento::closeEvent(QCloseEvent* event)
{
    for (TUniSQLQuery* query : {&sqlPjelent, &sqlOsszegzo})
        if (query->Active())
            query->Close();
    TfrmSblDialog::closeEvent(event);
}

// Relies on the shape of kTotalsSql: a sum without grouping gives exactly one row even when no
// voucher matches, so there are two rows, sorted by sor, with the amount in column 1 after sor in
// column 0. The query is closed again before returning, because one run calls this twice with
// different dates.
std::pair<double, double> TfrmPjelento::Totals(const QString& from, const QString& to)
{
    sqlOsszegzo.SetParam(QStringLiteral("datumtol"), from);
    sqlOsszegzo.SetParam(QStringLiteral("datumig"), to);
    sqlOsszegzo.Open();
    sqlOsszegzo.First();
    const double income = sqlOsszegzo.Fields(1).AsFloat();
    sqlOsszegzo.Next();
    const double expense = sqlOsszegzo.Fields(1).AsFloat();
    sqlOsszegzo.Close();
    return {income, expense};
}

bool TfrmPjelento::bbnKerOkClick()
{
    if (!dteTol->CheckDate() || !dteIg->CheckDate())
        return false;
    // The settings and the database are read afresh, so the run does not work with what was
    // current when the dialog was built.
    m_context = m_contextSource();
    for (TUniSQLQuery* query : {&sqlPjelent, &sqlOsszegzo})
        query->SetDatabase(m_context.Database);
    if (dteTol->Value() > dteIg->Value())
        ShowMessageKind(QStringLiteral("Érvénytelen dátum!"), kMsgError);
    const QString from = StripDateSeparators(dteTol->Text());
    const QString to = StripDateSeparators(dteIg->Text());

    // Without a data source and with an empty hint the three fields print nothing, and the detail
    // band shrinks to the height of the name field so that no gap remains. Nothing binds them
    // again, which is enough for a dialog that serves one finished run.
    if (!chbSzoveg->isChecked()) {
        for (const char* name : {"wfdSz1", "wfdSz2", "wfdSz3"}) {
            auto* field = static_cast<TWField*>(Element(name));
            field->SetDataSource(nullptr);
            field->SetDataField(QString());
            field->SetHint(QString());
        }
        WDetail1->resize(WDetail1->width(), Element("wfdBefFelv")->height());
    }

    const auto [income, expense] = Totals(from, to);
    Element("wfdOsszesBev")->SetHint(FormatThousands(income));
    Element("wfdOsszesKiad")->SetHint(FormatThousands(expense));

    auto* period = Element("wfdIdoszak");
    period->SetHint(dteTol->Text() + QStringLiteral(" - ") + dteIg->Text());
    Element("wfdCeg")->SetHint(m_context.Settings.cegnev);
    Element("wfdPenznem")->SetHint(m_context.Settings.penznem);
    // Centred by the width of the text just set, since the period's length varies with its dates.
    // With a header of 681 and a text of 121 the field moves to (681 - 121 - 2) / 2 = 279.
    period->move((WHeader1->width() - QFontMetrics(font()).horizontalAdvance(period->Hint()) - 2) / 2, period->y());
    auto* title = Element("wfdCimsor");
    title->move((WHeader1->width() - title->width() - 2) / 2, title->y());

    // Sums everything up to the day before the period, so that no voucher counts both in the
    // opening balance and in the period: a start of 1 March 2024 takes vouchers up to 20240229.
    const auto [incomeBefore, expenseBefore] =
        Totals(QStringLiteral("1900.01.01"), DateToDigits(dteTol->Value() - 1));
    // The sign decides the column. With nyitosszeg 10000, earlier incomes 5000 and earlier
    // expenses 18000 the opening is -3000: the income side shows zero and the expense side 3000,
    // without a sign.
    const double opening = RoundToFiller(m_context.Settings.nyitosszeg + incomeBefore - expenseBefore);
    Element("wfdNyitoBevetel")->SetHint(FormatThousands(opening >= 0 ? opening : 0));
    Element("wfdNyitoKiadas")->SetHint(FormatThousands(opening >= 0 ? 0 : std::fabs(opening)));
    // Continuing from -3000, an income of 2000 and an expense of 500 give -1500, shown as 1500 on
    // the expense side. Unlike in the opening line, the other side stays blank here instead of
    // showing zero.
    const double closing = RoundToFiller(income + opening - expense);
    Element("wfdZaroBev")->SetHint(closing >= 0 ? FormatThousands(closing) : QString());
    Element("wfdZaroKiad")->SetHint(closing >= 0 ? QString() : FormatThousands(std::fabs(closing)));

    // WDetail1Enter adds to this value, so it has to hold the opening balance before the rows are
    // written; RowNumber below is reset for the same reason.
    RunningBalance = opening;
    sqlPjelent.SetParam(QStringLiteral("datumtol"), from);
    sqlPjelent.SetParam(QStringLiteral("datumig"), to);
    sqlPjelent.Open();
    // A date held as eight characters gets its dots through the mask: 20240301 prints as
    // 2024.03.01.
    sqlPjelent.FieldByName(QStringLiteral("DATUM")).SetEditMask(QStringLiteral("cccc.cc.cc;0"));
    sqlPjelent.First();
    RowNumber = 1;

    ReportToWorkFolder output(*Wreport1, m_context);
    const QString common = m_context.CommonTemplateFolder();
    const QString company = m_context.CompanyTemplateFolder();
    // The folders have to be there before the layouts are written into them.
    CreateTemplateFolders(m_context);
    Wreport1->WriteLayout(common, kTemplateName);
    // The common layout is rewritten on every run, the company's one only when it has none yet, so
    // changes made to the company's layout survive.
    if (!FileExistsResolved(company + kTemplateName + QStringLiteral(".frm")))
        Wreport1->WriteLayout(company, kTemplateName);
    // Needs sqlPjelent open and the hints filled; the query is closed only afterwards. The
    // designer then works from the files and not from the query.
    Wreport1->WriteReportData(kTemplateName);
    sqlPjelent.Close();
    RunDesigner(m_context, {m_context.WorkDir + kTemplateName + QStringLiteral(".xml"), common, company,
                            QStringLiteral("PREVIEW")});
    return true;
}

// Works on the current row of sqlPjelent and must run once for each printed row, as every call
// moves the numbering on. Cancelled vouchers take a number too, so the numbers run without gaps
// down the list.
void TfrmPjelento::WDetail1Enter()
{
    Element("WlbNumero")->SetHint(QString::number(RowNumber));
    ++RowNumber;
    const bool cancelled = IsReversed(sqlPjelent.FieldByName(QStringLiteral("storno")).AsString());
    Element("WFStorno")->SetHint(cancelled ? QStringLiteral("S") : QString());
    // A cancelled voucher leaves the balance and its element untouched. From -3000, an income of
    // 2000 gives -1000, a cancelled 400 changes nothing and an expense of 500 gives -1500, the
    // closing balance of the footer. The two agree only while IsReversed and NotReversedSql pick
    // the same vouchers.
    if (!cancelled) {
        RunningBalance = RoundToFiller(RunningBalance + sqlPjelent.FieldByName(QStringLiteral("bevetel")).AsFloat() -
                                       sqlPjelent.FieldByName(QStringLiteral("kiadas")).AsFloat());
        Element("wfdAktEgyenleg")->SetHint(FormatThousands(RunningBalance));
    }
}

// The unique_ptr deletes the dialog on return even if exec() throws; a Qt child deleted this way
// leaves its parent's list, so the parent does not delete it again.
void ShowPeriodReport(ReportContextSource context, QWidget* parent)
{
    auto dialog = std::make_unique<TfrmPjelento>(std::move(context), parent);
    CentreOverMainForm(dialog.get());
    dialog->exec();
}

} // namespace karvo
