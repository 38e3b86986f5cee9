// A second copy of the cash book for the voucher tests: stores vouchers
// through the voucher form on a shared company database.
//   cashbook_probe store DATABASE COUNT
//     stores COUNT vouchers, income and expense in turn, each with PgDn;
//     prints "stored <n>" and exits 0, or prints the first box shown and
//     exits 3.
//   cashbook_probe load DATABASE
//     opens the company (the settings record loaded); prints "loaded" and
//     exits 0, or prints the first box shown and exits 3.
#include "cashbook/bizbe.h"
#include "foundation/curredit.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "tests/cashbook/company_helper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook, QStringLiteral("KARVOPROBE"));
    const QStringList args = QCoreApplication::arguments();
    const bool load = args.size() == 3 && args.at(1) == u"load";
    if (!load && (args.size() != 4 || args.at(1) != u"store"))
        return 2;
    QString box;
    karvo::SetScriptedAnswerer([&box](const karvo::MessageBoxRequest& request) {
        if (box.isEmpty())
            box = request.caption + QStringLiteral(": ") + request.text;
        return karvo::OkButton;
    });
    if (load) {
        {
            karvo::test::CompanyScope company(args.at(2));
        }
        if (!box.isEmpty()) {
            std::printf("box %s\n", box.toUtf8().constData());
            return 3;
        }
        std::printf("loaded\n");
        return 0;
    }
    const int count = args.at(3).toInt();
    int stored = 0;
    {
        karvo::test::CompanyScope company(args.at(2));
        karvo::PnzBeall.azonnalnyomtat = QStringLiteral("N");
        auto* form = new karvo::TfrmBizbe;
        form->show();
        form->chbNyomtat->setChecked(false);
        form->StartNew();
        for (int i = 0; i < count && box.isEmpty(); ++i) {
            form->cmbTipus->setCurrentIndex(i % 2);
            form->cmbTipusChange();
            form->edtSzoveg[0]->setText(QStringLiteral("probe %1").arg(i));
            form->ceOsszeg[0]->SetValue(1);
            const int before = form->Mode;
            try {
                form->bbnOkClick();
            } catch (const karvo::KarvoError& error) {
                box = QStringLiteral("error: ") + error.message();
            }
            if (box.isEmpty() && before == 3)
                ++stored;
        }
        delete form;
    }
    std::printf("stored %d\n", stored);
    if (!box.isEmpty()) {
        std::printf("box %s\n", box.toUtf8().constData());
        return 3;
    }
    return 0;
}
