#include "cashbook/kereses.h"

#include "cashbook/bizbe.h"
#include "cashbook/penzdb.h"
#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "foundation/uzeno.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace karvo {

TfrmKeres* frmKeres = nullptr;

namespace {

// A correction holds the shown voucher in edit only to take the form's
// fields at OK, which edits the found row again, so an unchanged edit is let
// go before the search moves the table.
void LetGoUnchangedEdit(TUniSQLTable& vouchers)
{
    if (vouchers.State() == DataSetState::Edit && !vouchers.Modified())
        vouchers.Cancel();
}

// Reads the table again unless a changed row is pending; false then.
bool ReadAgain(TUniSQLTable& vouchers)
{
    if (vouchers.State() != DataSetState::Browse)
        return false;
    vouchers.RefreshKeepPosition();
    return true;
}

// The walk finds only rows the table holds. When it misses, the table is
// read again and searched once more, so that a voucher another station
// stored meanwhile (also while the dialog was up) is found; a voucher the
// table holds is found without reading years of vouchers again.
bool SearchReadingAgainOnMiss(TUniSQLTable& vouchers, const std::function<bool()>& search)
{
    LetGoUnchangedEdit(vouchers);
    return search() || (ReadAgain(vouchers) && search());
}

// Walks the table to the voucher of `number` and `kind`, then back to the
// first voucher before it that carries the same name (the server picks any
// of them); false when the table holds no such voucher.
bool WalkToVoucher(TUniSQLTable& vouchers, const QString& number, const QString& kind)
{
    auto found = [&] {
        return vouchers.FieldByName(QStringLiteral("BIZSZAM")).AsString() == number
               && vouchers.FieldByName(QStringLiteral("KIBE")).AsString() == kind;
    };
    vouchers.First();
    while (!vouchers.Eof() && !found())
        vouchers.Next();
    if (vouchers.Eof())
        return false;
    const QString name = vouchers.FieldByName(QStringLiteral("NEV")).AsString();
    for (vouchers.Prior(); !vouchers.Bof(); vouchers.Prior()) {
        if (vouchers.FieldByName(QStringLiteral("NEV")).AsString().compare(name, Qt::CaseInsensitive) != 0) {
            vouchers.Next();
            break;
        }
    }
    return true;
}

} // namespace

TfrmKeres::TfrmKeres(QWidget* parent) : TfrmSblDialog(parent)
{
    setObjectName(QStringLiteral("frmKeres"));
    setWindowTitle(QStringLiteral("Keresés"));
    frmKeres = this;
    setFixedSize(300, 110);
    lblBizszam = new QLabel(QStringLiteral("Bizonylatszám:"), this);
    lblBizszam->setObjectName(QStringLiteral("lblBizszam"));
    lblBizszam->setTextFormat(Qt::PlainText);
    lblBizszam->setGeometry(12, 14, 110, 17);
    edtBizszam = new QComboBox(this);
    edtBizszam->setObjectName(QStringLiteral("edtBizszam"));
    edtBizszam->setEditable(true);
    edtBizszam->setInsertPolicy(QComboBox::NoInsert);
    edtBizszam->setGeometry(126, 12, 161, 21);
    bbnKerOk = new QPushButton(QStringLiteral("PgDn &Ugrás"), this);
    bbnKerOk->setObjectName(QStringLiteral("bbnKerOk"));
    bbnKerOk->setGeometry(40, 66, 110, 25);
    bbnKerOk->setDefault(true);
    bbnKerMegse = new QPushButton(QStringLiteral("ESC &Vissza"), this);
    bbnKerMegse->setObjectName(QStringLiteral("bbnKerMegse"));
    bbnKerMegse->setGeometry(160, 66, 110, 25);
    SetCancelButton(bbnKerMegse, true);
    SetButtonModalResult(bbnKerMegse, mrCancel);
    connect(bbnKerOk, &QPushButton::clicked, this, Guarded([this] { bbnKerOkClick(); }));
    // An editable combo box has a line edit inside that takes the typing, so the filter has to sit
    // on both for the keys to be caught.
    edtBizszam->installEventFilter(this);
    if (edtBizszam->lineEdit())
        edtBizszam->lineEdit()->installEventFilter(this);
    SetHelpContextAll(this, 1200);
    FormCreate();
}

TfrmKeres::~TfrmKeres()
{
    if (frmKeres == this)
        frmKeres = nullptr;
}

// The result of new is not kept here because the constructor stores itself in frmKeres. Hiding
// first makes the caller's exec a fresh show, and showEvent then reloads the values.
TfrmKeres* PrepareSearchDialog()
{
    if (!frmKeres)
        new TfrmKeres(QApplication::activeWindow());
    frmKeres->hide();
    CentreOverMainForm(frmKeres);
    return frmKeres;
}

void TfrmKeres::showEvent(QShowEvent* event)
{
    TfrmSblDialog::showEvent(event);
    RunGuarded([this] { FormActivate(); });
}

void TfrmKeres::FormActivate()
{
    edtBizszam->clear();
    TUniSQLQuery& values = frmPenzDb->sqlMezoErtekek;
    values.Close();
    values.SetParamName(QStringLiteral("PMEZONEV"), SearchColumn, VoucherColumnNames());
    values.Open();
    const bool date = SearchColumn == u"DATUM";
    for (values.First(); !values.Eof(); values.Next()) {
        QString value = values.Fields(0).AsString();
        // Stored dates are plain digits: "20240315" is listed as "2024.03.15". Shorter values are
        // listed as they are.
        if (date && value.size() > 7)
            value = value.mid(0, 4) + u'.' + value.mid(4, 2) + u'.' + value.mid(6, 2);
        edtBizszam->addItem(value);
    }
    values.Close();
    // Adding the first item makes it the current one, so the text is emptied after the loop;
    // otherwise OK would search for that first value.
    edtBizszam->setEditText({});
    edtBizszam->setFocus();
}

void TfrmKeres::bbnKerOkClick()
{
    // OK without a text accepts the dialog and leaves the table on its present row.
    if (edtBizszam->currentText().isEmpty()) {
        accept();
        return;
    }
    Search(true);
}

void TfrmKeres::Search(bool closeWhenFound)
{
    const QString typed = edtBizszam->currentText();
    if (typed.isEmpty())
        return;
    TUniSQLTable& vouchers = *VoucherTable;
    if (SearchColumn == u"NEV") {
        TUniSQLQuery& find = frmPenzDb->sqlStringKereses;
        find.Close();
        find.SetParamName(QStringLiteral("PMEZONEV"), SearchColumn, VoucherColumnNames());
        find.SetParam(QStringLiteral("PERTEK"), typed);
        find.Open();
        const bool found = !find.IsEmpty();
        // Income and expense numbers are separate sequences: the number and
        // the kind name one voucher.
        const QString number = found ? find.FieldByName(QStringLiteral("BIZSZAM")).AsString() : QString();
        const QString kind = found ? find.FieldByName(QStringLiteral("KIBE")).AsString() : QString();
        find.Close();
        if (found) {
            SearchReadingAgainOnMiss(vouchers, [&] { return WalkToVoucher(vouchers, number, kind); });
        } else {
            // The last voucher stored, also by another station.
            LetGoUnchangedEdit(vouchers);
            ReadAgain(vouchers);
            vouchers.Last();
        }
        if (closeWhenFound)
            accept();
        return;
    }
    QString value = typed;
    if (SearchColumn == u"DATUM") {
        value.clear();
        for (const QChar c : typed)
            if (c >= u'0' && c <= u'9')
                value += c;
    }
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    const QString wanted = u'\'' + quoted + u'\'';
    if (!SearchReadingAgainOnMiss(vouchers, [&] { return frmPenzDb->LocateSorted(vouchers, SearchColumn, wanted); })) {
        MessageBoxKind(QStringLiteral("Nincs ilyen: ") + typed, kMsgWarning);
        return;
    }
    if (closeWhenFound)
        accept();
}

bool TfrmKeres::eventFilter(QObject* watched, QEvent* event)
{
    const bool inEdit = watched == edtBizszam || watched == edtBizszam->lineEdit();
    if (inEdit && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_PageDown) {
            // PgDn searches without closing, so several values can be tried in a row.
            RunGuarded([this] { Search(false); });
            return true;
        }
    }
    if (inEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        if (code == Qt::Key_PageDown)
            return true; // the search runs on the release
        if ((code == Qt::Key_End || code == Qt::Key_Home || code == Qt::Key_Up || code == Qt::Key_Down) && frmBizbe
            && frmBizbe->isVisible()) {
            FormKey formKey;
            formKey.key = code;
            formKey.target = edtBizszam;
            // The table's scroll event is detached while the dialog is up, so
            // the form is refreshed here to show where the table now stands.
            RunGuarded([&] {
                frmBizbe->FormShortCut(formKey);
                frmBizbe->bizonyBe();
            });
            // Showing the voucher number of the row reached keeps the text in step with the form
            // behind; returning true keeps the combo box from acting on the same key.
            edtBizszam->setEditText(frmBizbe->lblBizszam->text());
            return true;
        }
    }
    return TfrmSblDialog::eventFilter(watched, event);
}

} // namespace karvo
