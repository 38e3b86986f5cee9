/*
 * Starts the designer, runs its main window and shuts down in a fixed order. The process
 * preparation and the application object come first, then the style settings, form preparation and
 * the window. An exception during form preparation is shown and ends the program at once, whereas
 * the event loop is simply skipped when no window could be made.
 */
#include "designer/laptervmain.h"
#include "foundation/formprepsettings.h"
#include "foundation/stilus.h"
#include "platform/activation.h"
#include "platform/application.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/testautomation.h"


#include <memory>

int main(int argc, char* argv[])
{
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::Designer,
                                QStringLiteral("XSL formátum kezelő"));

    // "Stilus.ini" beside the program, read once.
    karvo::RunGuarded([] { karvo::StilusUnitStart(karvo::ProgramFolder()); });
    // Form preparation: the per-machine folder for the window geometry.
    try {
        karvo::StartFormPreparation();
    } catch (...) {
        karvo::ShowDefaultError(karvo::ExceptionText(std::current_exception()));
        karvo::EndProgramNow(0);
    }

    std::unique_ptr<karvo::TFormLaptervMain> mainWindow;
    karvo::RunGuarded([&] {
        mainWindow = std::make_unique<karvo::TFormLaptervMain>(QCoreApplication::arguments());
    });
    if (mainWindow) {
        karvo::EnsureFirstActivation(mainWindow.get(), 0);
        mainWindow->show();
        karvo::StartTestAutomation();
        app.exec();
    }
    // Destroys the window before the exit hooks run and while app still exists, as Qt widgets need
    // the application object.
    mainWindow.reset();
    karvo::RunExitHooks();
    // The designer always ends with exit code 0.
    return 0;
}
