#include <QApplication>

#include "support/LeftEvents.h"
#include "support/RunAllTests.h"

#include <gtest/gtest.h>

// The main of the tests that draw: text and images need the GUI application object, windows and
// painted views the widget one. On the offscreen platform.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    talmora::test::installLeftEvents();
    return talmora::test::runAllTests();
}
