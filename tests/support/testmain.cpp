#include "platform/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Code left with the default server ("localhost") must never reach a server
    // of the machine's own: its socket is one that does not exist.
    qputenv("MYSQL_UNIX_PORT", KARVO_TEST_TMP "/no-server.sock");
    karvo::PrepareProcessForApplication();
    ::testing::InitGoogleTest(&argc, argv);
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                QStringLiteral("KARVOTEST"));
    return RUN_ALL_TESTS();
}
