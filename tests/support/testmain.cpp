#include "platform/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    karvo::PrepareProcessForApplication();
    ::testing::InitGoogleTest(&argc, argv);
    karvo::KarvoApplication app(argc, argv, karvo::ProgramProfile::CashBook,
                                QStringLiteral("KARVOTEST"));
    return RUN_ALL_TESTS();
}
