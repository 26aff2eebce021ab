// A second process for the settings-file tests: rewrites a suite again and again while the
// test process reads it.
//   defaults-writer <suite file> <writes>   sets the key "counter" to 0, 1, ... in turn
#include "linux/FileDefaults.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    bool ok = false;
    const qint64 writes = arguments.size() == 3 ? arguments.at(2).toLongLong(&ok) : 0;
    if (!ok)
        return 2;
    FileDefaults suite(arguments.at(1));
    for (qint64 write = 0; write < writes; ++write)
        suite.setValue(u"counter"_s, write);
    return 0;
}
