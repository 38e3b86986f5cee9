/*
 * Builds the report tree that the layout and data file tests share, so that both describe the same
 * bands and elements. Small local functions place one element each, bound to a column, unbound
 * with a hint, or a fixed text, and the SampleReport constructor puts them together from the page
 * header down to the page footer. Each component is created under its parent widget, and Qt
 * deletes it with that parent, so the struct holds plain pointers that are good only while the
 * dialog lives. The order of creation is part of the fixture, because it becomes the child order
 * the report walks. A test that writes data must set the report's Printer itself.
 */
#include "tests/cashbook/wreport_helper.h"

#include "platform/formprops.h"

namespace karvo::test {

QFont Font(const QString& family, int points, bool bold, bool italic, bool underline)
{
    QFont font(family, points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

namespace {

// A field that takes its value from a column of the source's current row. In a footer the same
// binding yields the group's sum when the column is numeric.
TWField* Bound(QWidget* band, const QString& name, DataSource* source, const QString& field, int left,
               int top, int width, const QFont& font = QFont(QStringLiteral("MS Sans Serif"), 8))
{
    auto* element = Place<TWField>(band, name, left, top, width, 17, font);
    element->SetDataSource(source);
    element->SetDataField(field);
    return element;
}

// A field without a data source, whose hint is the text that gets written: the hint "Cím" on
// wfdCim comes out as wfdCim=Cím.
TWField* Unbound(QWidget* band, const QString& name, const QString& hint, int left, int top, int width)
{
    auto* element = Place<TWField>(band, name, left, top, width, 17);
    element->SetHint(hint);
    return element;
}

// Labels are 16 high and fields 17, so a mix-up of the two shows in the expected geometry.
TWLabel* Text(QWidget* band, const QString& name, const QString& text, int left, int top, int width,
              const QFont& font = QFont(QStringLiteral("MS Sans Serif"), 8))
{
    auto* label = Place<TWLabel>(band, name, left, top, width, 16, font);
    label->setText(text);
    return label;
}

} // namespace

// Only the links between components are set here; no query is opened and no row is read, so an
// empty source will do for a layout.
SampleReport::SampleReport(QWidget* dialog, DataSource* source)
{
    report = Make<TWreport>(dialog, QStringLiteral("WReport1"));
    report->Datasource = source;

    pageHeader = Make<TWHeader>(report, QStringLiteral("WPageHeader1"));
    // Page bands use the same classes as group bands, and the tag alone tells them apart. Without
    // it this header would be an ordinary one standing on the root.
    SetTag(pageHeader, kTagPageHeader);
    pageHeader->resize(645, 40);
    pageHeader->RepeatNewpage = false;
    Text(pageHeader, QStringLiteral("WLabel1"), QStringLiteral("Pénztárjelentés őűŐŰ"), 200, 4, 250,
         Font(QStringLiteral("Arial"), 14, true, false, true));
    auto* pageNo = Place<TWPageNo>(pageHeader, QStringLiteral("WPageNo1"), 560, 4, 60, 16);
    pageNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text(pageHeader, QStringLiteral("WLabel2"), QStringLiteral(".oldal"), 622, 4, 20);
    Unbound(pageHeader, QStringLiteral("wfdDatum"), QStringLiteral("2004.03.15"), 8, 4, 80);

    mainGroup = Make<TWGroup>(report, QStringLiteral("WGroup1"));
    mainGroup->Datasource = source;
    mainGroup->BorderSize = 1;

    mainHeader = Make<TWHeader>(mainGroup, QStringLiteral("WHeader1"));
    mainHeader->resize(645, 60);
    mainHeader->BorderSize = 1;
    // The two bands with a minimum space get different values, 10 here and 5 on the detail, so
    // that exchanged bands are noticed.
    mainHeader->MinSpaceInpage = 10;
    // Two elements on one line, the right one first in child order.
    Unbound(mainHeader, QStringLiteral("wfdCim"), QStringLiteral("Budapest, Fő utca 1."), 300, 8, 200);
    Unbound(mainHeader, QStringLiteral("wfdCegnev"), QStringLiteral("Példa Kft."), 8, 8, 240);
    // The long family name tests how font names are written, and the hint makes this page number
    // differ from the plain one in the page header.
    auto* hinted = Place<TWPageNo>(mainHeader, QStringLiteral("WPageNo2"), 560, 30, 60, 16,
                                   Font(QStringLiteral("Bitstream Vera Sans Mono Oblique"), 9, false, true));
    hinted->SetHint(QStringLiteral("1"));
    hinted->setAlignment(Qt::AlignHCenter);
    auto* labelled = Text(mainHeader, QStringLiteral("WLabel3"), QStringLiteral("Bizonylatszám"), 8, 40, 90,
                          Font(QStringLiteral("Courier New"), 10, true, true, true));
    labelled->Bordersize = 1;

    kindGroup = Make<TWGroup>(mainGroup, QStringLiteral("WGroup2"));
    kindGroup->Datasource = source;
    // A new group starts when KIBE changes from one row to the next, so the query has to deliver
    // its rows sorted by KIBE.
    kindGroup->DataField = QStringLiteral("KIBE");

    kindHeader = Make<TWHeader>(kindGroup, QStringLiteral("WHeader2"));
    kindHeader->resize(645, 20);
    Bound(kindHeader, QStringLiteral("wfdKibe"), source, QStringLiteral("KIBE"), 8, 2, 100,
          Font(QStringLiteral("MS Sans Serif"), 8, true));

    detail = Make<TWDetail>(kindGroup, QStringLiteral("WDetail1"));
    // A height of two digits, which the data file has to pad to 057.
    detail->resize(645, 57);
    detail->MinSpaceInpage = 5;
    Bound(detail, QStringLiteral("wfdBizszam"), source, QStringLiteral("BIZSZAM"), 8, 2, 90);
    Bound(detail, QStringLiteral("wfdNev"), source, QStringLiteral("NEV"), 100, 2, 300);
    auto* amount = Bound(detail, QStringLiteral("wfdOsszeg"), source, QStringLiteral("OSSZEG"), 500, 2, 100);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text(detail, QStringLiteral("WLabel4"), QStringLiteral("Ft"), 604, 2, 20);
    // Both kinds of line break, CR LF and a bare LF, in one text.
    Unbound(detail, QStringLiteral("wfdMegj"), QStringLiteral("sor1\r\nsor2\nsor3"), 8, 30, 300);

    kindFooter = Make<TWFooter>(kindGroup, QStringLiteral("WFooter2"));
    kindFooter->resize(645, 25);
    kindFooter->RepeatNewpage = false;
    Text(kindFooter, QStringLiteral("WLabel5"), QStringLiteral("Összesen:"), 8, 4, 80);
    // At a break the bound text is the next group's, the sums the closing one's.
    Bound(kindFooter, QStringLiteral("wfdKovetkezo"), source, QStringLiteral("KIBE"), 100, 4, 100);
    auto* sum = Bound(kindFooter, QStringLiteral("wfdOsszegSum"), source, QStringLiteral("OSSZEG"), 500, 4, 100);
    sum->setAlignment(Qt::AlignRight);
    Bound(kindFooter, QStringLiteral("wfdDbSum"), source, QStringLiteral("DB"), 400, 4, 60);
    // An empty hint: the element has neither a column nor a text to show.
    Unbound(kindFooter, QStringLiteral("wfdAlairas"), QString(), 200, 4, 100);

    mainFooter = Make<TWFooter>(mainGroup, QStringLiteral("WFooter1"));
    mainFooter->resize(645, 30);
    Bound(mainFooter, QStringLiteral("wfdMindosszesen"), source, QStringLiteral("OSSZEG"), 500, 6, 100);
    // BIZSZAM is a text column, so this footer field shows the current row's number where its
    // neighbour shows a sum.
    Bound(mainFooter, QStringLiteral("wfdUtolso"), source, QStringLiteral("BIZSZAM"), 8, 6, 100);

    pageFooter = Make<TWFooter>(report, QStringLiteral("WPageFooter1"));
    SetTag(pageFooter, kTagPageFooter);
    pageFooter->resize(645, 20);
    Text(pageFooter, QStringLiteral("WLabel6"), QStringLiteral("Készült: LODRIM"), 8, 2, 200);
}

} // namespace karvo::test
