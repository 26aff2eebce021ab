#include <QGuiApplication>

#include <gtest/gtest.h>

// For tests that draw text or images: fonts need the GUI application object.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
