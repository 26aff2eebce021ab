#include "linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The Exec value: the program as one argument, quoted by the desktop entry rules.
QString execArgument(const QString &program)
{
    QString escaped = program;
    for (const QChar special : {u'\\', u'"', u'`', u'$'})
        escaped.replace(special, u"\\"_s + special);
    escaped.replace(u"%"_s, u"%%"_s);
    return u"\""_s + escaped + u"\""_s;
}

// Whether the entry's [Desktop Entry] group says Hidden=true.
bool markedHidden(const QByteArray &text)
{
    bool inEntry = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Hidden")) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0 && line.left(equals).trimmed() == "Hidden" &&
                line.mid(equals + 1).trimmed() == "true")
                return true;
        }
    }
    return false;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart"_s,
          (QGuiApplication::desktopFileName().isEmpty() ? u"talmora"_s
                                                        : QGuiApplication::desktopFileName()) +
              u".desktop"_s,
          QCoreApplication::applicationFilePath())
{
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString folder, QString fileName, QString program)
    : m_folder(std::move(folder)), m_fileName(std::move(fileName)), m_program(std::move(program))
{
}

QString XdgAutostartLoginItem::filePath() const
{
    return m_folder + u'/' + m_fileName;
}

QByteArray XdgAutostartLoginItem::entryText(const QString &program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Talmora\n"
           "Comment=Dictation into any application\n"
           "Exec=" +
           execArgument(program).toUtf8() +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !markedHidden(file.readAll());
}

std::expected<void, QString> XdgAutostartLoginItem::setEnabled(bool enabled)
{
    return enabled ? writeEntry() : removeEntry();
}

std::expected<void, QString> XdgAutostartLoginItem::writeEntry()
{
    if (m_program.isEmpty())
        return std::unexpected(u"the program's path is unknown"_s);
    if (!QDir().mkpath(m_folder))
        return std::unexpected(u"cannot make the folder "_s + m_folder);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    file.write(entryText(m_program));
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::expected<void, QString> XdgAutostartLoginItem::removeEntry()
{
    QFile file(filePath());
    if (!file.exists() || file.remove())
        return {};
    return std::unexpected(file.errorString());
}

} // namespace talmora
