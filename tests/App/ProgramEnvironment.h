#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

#include <utility>

namespace talmora::test {

// The environment of the built program started with folders of its own below root: home,
// the XDG folders and the temporary folder that holds its sockets, with its own log lines on.
inline QProcessEnvironment programEnvironment(const QString &root)
{
    using namespace Qt::Literals::StringLiterals;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, folder] :
         {std::pair(u"HOME"_s, u"home"_s), std::pair(u"XDG_CONFIG_HOME"_s, u"config"_s),
          std::pair(u"XDG_DATA_HOME"_s, u"data"_s), std::pair(u"XDG_CACHE_HOME"_s, u"cache"_s),
          std::pair(u"TMPDIR"_s, u"tmp"_s)}) {
        QDir(root).mkpath(folder);
        environment.insert(name, QDir(root).filePath(folder));
    }
    environment.insert(u"QT_LOGGING_RULES"_s, u"com.kelvanor.talmora.app.info=true"_s);
    return environment;
}

} // namespace talmora::test
