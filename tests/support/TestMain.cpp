/*
 * Runs the suite inside a QCoreApplication, after the platform variable is set and GoogleTest has
 * taken out its own arguments.
 */
#include <QCoreApplication>

#include "support/LeftEvents.h"
#include "support/RunAllTests.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    talmora::test::installLeftEvents();
    return talmora::test::runAllTests();
}
