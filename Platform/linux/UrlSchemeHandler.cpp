/*
 * Builds a desktop entry from a template in the program's resources and writes it to a folder.
 * install() gets the text from desktopEntry(), which puts the escaped program path in place of the
 * placeholder, and touches the disk only once that has worked.
 */
#include "linux/UrlSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace talmora::UrlSchemeHandler {

namespace {

constexpr QLatin1StringView templatePath{
    ":/talmora/com.kelvanor.talmora.mac.apple-callback.desktop"};
constexpr QLatin1StringView executablePlaceholder{"@EXEC@"};

// One argument of an Exec key: quoted, with the characters that stay special inside quotes
// escaped, then escaped again as a key-file string, and "%" doubled so that it is no field
// code.
std::optional<QString> execArgument(const QString &argument)
{
    QString quoted = u"\""_s;
    for (const QChar character : argument) {
        if (character.category() == QChar::Other_Control)
            return std::nullopt;
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
    }
    quoted += u'"';
    // The order matters: doubling the backslashes last also covers those added in the loop. A path
    // part a$b becomes a\$b in the loop and a\\$b here; a single backslash ends up as four.
    return quoted.replace(u'\\', "\\\\"_L1).replace(u'%', "%%"_L1);
}

} // namespace

std::optional<QByteArray> desktopEntry(const QString &executable)
{
    const std::optional<QString> argument = execArgument(executable);
    if (!argument)
        return std::nullopt;
    QFile resource(templatePath);
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    return resource.readAll().replace(executablePlaceholder.latin1(), argument->toUtf8());
}

QString applicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           "/applications"_L1;
}

bool install(const QString &executable, const QString &folder)
{
    const std::optional<QByteArray> entry = desktopEntry(executable);
    if (!entry || !QDir().mkpath(folder))
        return false;
    // Writes go to a temporary file, so an entry already there stays whole until commit() renames
    // the new one over it.
    QSaveFile file(QDir(folder).filePath(desktopFileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(*entry);
    // Also false when the write above failed, which is why that result goes unread.
    return file.commit();
}

} // namespace talmora::UrlSchemeHandler
