#include "platform/application.h"
#include "platform/exitservice.h"

#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    karvo::PrepareProcessForApplication();
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                QStringLiteral("LODRIM"));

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
