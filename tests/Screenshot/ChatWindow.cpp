// A chat application's window for the desktop tests: one drawn chat screenshot shown at its
// size, nothing else. Usage: talmora_chat_window TITLE X Y WIDTH HEIGHT. The window asks for its
// place on the screen; the picture is ChatPicture's chatWithAda() drawn at WIDTH × HEIGHT.
#include "Screenshot/ChatPicture.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 6) {
        std::fputs("usage: talmora_chat_window TITLE X Y WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const QSize size(arguments.at(4).toInt(), arguments.at(5).toInt());
    QLabel window;
    window.setWindowTitle(arguments.at(1));
    window.setPixmap(QPixmap::fromImage(talmora::test::chatWithAda(size)));
    window.setFixedSize(size);
    window.move(arguments.at(2).toInt(), arguments.at(3).toInt());
    window.show();
    return application.exec();
}
