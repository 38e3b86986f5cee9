#include "cashbook/main.h"
#include "cashbook/penzdb.h"
#include "dbaccess/karvodb.h"
#include "dbaccess/unisqltable.h"
#include "foundation/formprepsettings.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"
#include "platform/application.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/testautomation.h"

#include <memory>

int main(int argc, char* argv[])
{
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                QString::fromUtf8(karvo::kLodrimTitle));

    // Unit start, in order: the program folder becomes the current folder,
    // then the style settings, then the start-up configuration, then the
    // cash book's own globals.
    try {
        karvo::KarvoDbUnitStart();
        karvo::StilusUnitStart(karvo::ProgramFolder());
        // Forms the start-up configuration may show are prepared already;
        // its translation switch and folder are taken in once it has run.
        karvo::StartFormPreparation();
        karvo::KarvoDirUnitStart();
        // The engine setting chooses the dataset layer's driver.
        karvo::SqlEngine = karvo::StartupSettings.ServerType;
        karvo::StartFormPreparation();
        karvo::InitCashGlobals();
    } catch (...) {
        karvo::ShowDefaultError(karvo::ExceptionText(std::current_exception()));
        karvo::EndProgramNow(1);
    }

    // The main window; its first activation opens the company database.
    std::unique_ptr<karvo::TfrmMain> mainWindow;
    karvo::RunGuarded([&] { mainWindow = std::make_unique<karvo::TfrmMain>(); });
    if (mainWindow && !karvo::TerminateRequested()) {
        mainWindow->show();
        karvo::StartTestAutomation();
        app.exec();
    }
    mainWindow.reset();
    karvo::RunExitHooks();
    return 0;
}
