#include "platform/application.h"
#include "platform/exitservice.h"

#include <QMainWindow>

int main(int argc, char* argv[])
{
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::Designer,
                                QStringLiteral("XSL formátum kezelő"));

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
