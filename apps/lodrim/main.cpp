#include "dbaccess/karvodb.h"
#include "foundation/formprepsettings.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"
#include "platform/application.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/paths.h"

#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                QStringLiteral("LODRIM"));

    // Unit start, in order: the program folder becomes the current folder,
    // then the style settings, then the start-up configuration.
    try {
        karvo::KarvoDbUnitStart();
        karvo::StilusUnitStart(karvo::ProgramFolder());
        // Forms the start-up configuration may show are prepared already;
        // its translation switch and folder are taken in once it has run.
        karvo::StartFormPreparation();
        karvo::KarvoDirUnitStart();
        karvo::StartFormPreparation();
    } catch (...) {
        karvo::ShowDefaultError(karvo::ExceptionText(std::current_exception()));
        karvo::EndProgramNow(1);
    }

    QMainWindow mainWindow;
    mainWindow.setObjectName(QStringLiteral("frmMain"));
    mainWindow.setWindowTitle(QStringLiteral("LODRIM"));
    mainWindow.setCentralWidget(new QMdiArea(&mainWindow));
    mainWindow.resize(800, 600);
    mainWindow.show();

    app.exec();
    karvo::RunExitHooks();
    return 0;
}
