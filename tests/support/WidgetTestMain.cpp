#include <QApplication>

#include <gtest/gtest.h>

// The main of the tests of windows and painted views: a widget application on the offscreen
// platform.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
