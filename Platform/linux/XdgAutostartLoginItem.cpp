#include "linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The Exec value as the freedesktop desktop-entry format builds it: the program as one quoted
// argument with its quoting characters escaped, then that text escaped as a string value, so
// that a reader unescaping the string first gets the quoted argument back.
QString execValue(const QString &program)
{
    QString quoted = u"\""_s;
    for (const QChar character : program) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
    }
    quoted += u'"';
    QString value;
    for (const QChar character : std::as_const(quoted)) {
        if (character == u'\\')
            value += u"\\\\"_s;
        else if (character == u'\n')
            value += u"\\n"_s;
        else if (character == u'\r')
            value += u"\\r"_s;
        else if (character == u'\t')
            value += u"\\t"_s;
        else
            value += character;
    }
    return value;
}

// The value of a key in the entry's [Desktop Entry] group, spaces around it dropped.
std::optional<QByteArray> entryValue(const QByteArray &text, const QByteArray &key)
{
    bool inEntry = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inEntry && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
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
           execValue(program).toUtf8() +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The desktop turns an entry off by marking it rather than removing it: GNOME's own key, or
    // Hidden, which every desktop reads as deleted.
    const QByteArray text = file.readAll();
    return entryValue(text, "Hidden") != "true" &&
           entryValue(text, "X-GNOME-Autostart-enabled") != "false";
}

std::expected<void, QString> XdgAutostartLoginItem::setEnabled(bool enabled)
{
    return enabled ? writeEntry() : removeEntry();
}

std::expected<void, QString> XdgAutostartLoginItem::writeEntry()
{
    if (m_program.isEmpty())
        return std::unexpected(u"the program's path is unknown"_s);
    // GLib looks the program up before it turns %% back into %, so no escaping of a % launches.
    if (m_program.contains(u'%'))
        return std::unexpected(u"the desktop cannot start a program whose path holds a %"_s);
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
