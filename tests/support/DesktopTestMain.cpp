#include <QApplication>

#include "support/LeftEvents.h"
#include "support/RunAllTests.h"

#include <gtest/gtest.h>

// The main of the tests that use the real desktop: the clipboard, the keyboard focus and
// windows of other processes need the X11 platform, not the offscreen one. Without an X
// server the tests still start (offscreen) and skip, naming the missing service.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    talmora::test::installLeftEvents();
    return talmora::test::runAllTests();
}
