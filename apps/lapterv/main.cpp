#include "foundation/formprepsettings.h"
#include "foundation/stilus.h"
#include "platform/application.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/paths.h"

#include <QMainWindow>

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

    QMainWindow mainWindow;
    mainWindow.setObjectName(QStringLiteral("FormLaptervMain"));
    mainWindow.setWindowTitle(QStringLiteral("XSL formátum kezelő"));
    mainWindow.resize(800, 600);
    mainWindow.show();

    app.exec();
    karvo::RunExitHooks();
    // The designer always ends with exit code 0.
    return 0;
}
