/*
 * Asks for a partner code in a masked box and ends as accepted only when the code is not empty and
 * the partner table does not hold it. The constructor parses the mask once into m_mask; Code,
 * SetCode and the check on the confirm button go through that same mask. No partner is stored
 * here: acceptance means only that the code was free when the query ran.
 */
#include "cashbook/autopartner.h"

#include "cashbook/penzdb.h"
#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace karvo {

TfrmAutopartner::TfrmAutopartner(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAutopartner"));
    setWindowTitle(QStringLiteral("Ismeretlen partner felvitele"));
    setFixedSize(480, 170);
    auto label = [this](const char* name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, w, 17);
        return l;
    };
    lbluzenet = label("lbluzenet", {}, 12, 8, 457);
    lbluzenet->setWordWrap(true);
    lbluzenet->resize(457, 44);
    lblPkod = label("lblPkod", QStringLiteral("Partnerkód:"), 12, 62, 90);
    medPkod = new QLineEdit(this);
    medPkod->setObjectName(QStringLiteral("medPkod"));
    medPkod->setGeometry(110, 60, 90, 21);
    // The 0 between the semicolons keeps the dash out of the text read back: ABC123-01 on the
    // screen comes out of Code() as ABC12301. The > turns letters to upper case.
    m_mask = ParseEditMask(QStringLiteral(">cccccc-cc<;0;_"));
    ApplyEditMask(*medPkod, m_mask);
    lblPnevcimke = label("lblPnevcimke", QStringLiteral("Partnernév:"), 12, 92, 90);
    lblPnev = label("lblPnev", {}, 110, 92, 360);
    bbnRendben = new QPushButton(QStringLiteral("&Rögzítés"), this);
    bbnRendben->setObjectName(QStringLiteral("bbnRendben"));
    bbnRendben->setGeometry(250, 130, 100, 25);
    bbnRendben->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("&Mégsem"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(360, 130, 100, 25);
    SetCancelButton(BitBtn1, true);
    connect(bbnRendben, &QPushButton::clicked, this, Guarded([this] { bbnRendbenClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
}

QString TfrmAutopartner::Code() const { return MaskedText(*medPkod, m_mask).trimmed(); }

void TfrmAutopartner::SetCode(const QString& code) { SetMaskedText(*medPkod, m_mask, code); }

void TfrmAutopartner::bbnRendbenClick()
{
    const QString code = Code();
    // Code() trims, so a box holding nothing but blanks counts as empty too. Each refusal returns
    // before accept(), leaving the dialog open for another try.
    if (code.isEmpty()) {
        ShowErrorBox(QStringLiteral("A partnerkódot kötelező megadni!"), QStringLiteral("HIBA!"));
        medPkod->setFocus();
        return;
    }
    TUniSQLQuery find;
    find.SetDatabase(&frmPenzDb->dbLodrim);
    find.SetSQL({QStringLiteral("select PAZON, upper(trim(PNEV1)) PNEV1 from partner where PAZON=':PPAZON'")});
    find.SetParam(QStringLiteral("PPAZON"), code);
    find.Open();
    // The answer is taken before Close, so the query is already closed while the error box waits
    // for the operator.
    const bool exists = !find.IsEmpty();
    find.Close();
    if (exists) {
        ShowErrorBox(QStringLiteral("A megadott partnerkód már létezik!"), QStringLiteral("HIBA!"));
        medPkod->setFocus();
        return;
    }
    accept();
}

} // namespace karvo
