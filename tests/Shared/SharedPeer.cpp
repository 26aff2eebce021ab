// The second process of the cross-process test: it opens the desktop suite through the user's
// XDG folders, prints the partial text on start and again on every "state" note, answers with
// a "result" note once it sees a text, and then quits.
#include "Shared/SharedStore.h"
#include "Vocabulary/DarwinBus.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const std::shared_ptr<SharedStore> store =
        SharedStore::create(u"com.kelvanor.talmora.mac.local"_s);
    if (!store)
        return 3;
    QTextStream out(stdout);

    const auto observation = DarwinBus::observe(DarwinNote::state, [&] {
        const QString partial = store->partialText();
        out << "read: " << partial << Qt::endl;
        if (partial.isEmpty())
            return;
        DarwinBus::post(DarwinNote::result);
        application.quit();
    });
    out << "read: " << store->partialText() << Qt::endl;
    out << "ready" << Qt::endl;

    QTimer::singleShot(10'000, &application, [] { QCoreApplication::exit(2); });
    return application.exec();
}
