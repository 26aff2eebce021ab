#include "Screenshot/ChatPicture.h"
#include "TextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Threads of the process that carry its own name: OpenMP's workers take the name of the thread
// that starts them, where Qt's threads name themselves.
int unnamedThreads()
{
    const auto nameOf = [](const QString &statusFolder) {
        QFile comm(statusFolder + u"/comm"_s);
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    const QByteArray processName = nameOf(u"/proc/self"_s);
    int count = 0;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += nameOf(tasks.filePath(task)) == processName ? 1 : 0;
    return count;
}

} // namespace

// Reads a drawn chat through the platform's text recogniser, on the main thread, and prints how
// many lines it read and how many threads the reading started.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QImage chat = talmora::test::chatWithAda({585, 1266});
    const int before = unnamedThreads();
    const auto lines = talmora::TextRecognizer::shared().recognizeText(chat, u"en"_s);
    if (!lines) {
        std::fprintf(stderr, "%s %ld\n", qPrintable(lines.error().domain), lines.error().code);
        return 2;
    }
    std::printf("%lld %d\n", static_cast<long long>(lines->size()), unnamedThreads() - before);
    return 0;
}
