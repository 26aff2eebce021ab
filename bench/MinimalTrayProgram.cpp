// The smallest program of the application's kind, for the start benchmark to measure beside it:
// a Qt widget application with a status icon and its menu, and nothing else. It says on its
// error output when its event loop runs, as the application says once its shortcuts listen.

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("quit"), &application, &QCoreApplication::quit);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setContextMenu(&menu);
    icon.show();
    QTimer::singleShot(0, [] {
        std::fputs("launched: the tray icon is shown\n", stderr);
        std::fflush(stderr);
    });
    return QApplication::exec();
}
