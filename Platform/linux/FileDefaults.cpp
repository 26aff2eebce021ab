/*
 * Keeps typed settings in a JSON file that several processes may share, with no copy in memory, so
 * each read sees the latest file. Reads take no lock and go through readFile, then decodeValue for
 * a single entry. Changes all pass through update, which locks, reads the file afresh, applies the
 * change and lets writeEntries replace the file. A write that fails returns without telling the
 * caller and leaves the stored entries as they were, at most moved aside.
 */
#include "linux/FileDefaults.h"

#include "linux/FileDescriptor.h"

#include "FileSystem.h"
#include "Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <cerrno>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(defaultsLog, "com.kelvanor.talmora.defaults")

namespace {

// These tags are part of the file format: after a change to one, values already stored under it
// would decode as absent.
constexpr QLatin1StringView textTag{"text"};
constexpr QLatin1StringView integerTag{"integer"};
constexpr QLatin1StringView booleanTag{"boolean"};
constexpr QLatin1StringView dateTag{"date"};
constexpr QLatin1StringView dataTag{"data"};

QJsonObject encodeValue(const Defaults::Value &value)
{
    // The tag keeps the type that JSON alone would lose, since text, dates and Base64 data are all
    // strings there.
    struct Encoder
    {
        QJsonObject operator()(const QString &text) const { return {{textTag, text}}; }
        QJsonObject operator()(qint64 integer) const { return {{integerTag, integer}}; }
        QJsonObject operator()(bool boolean) const { return {{booleanTag, boolean}}; }
        QJsonObject operator()(const QDateTime &date) const
        {
            // The original offset is not kept: 12:00 at +02:00 is stored as 10:00 UTC and comes
            // back in UTC, to the millisecond.
            return {{dateTag, date.toUTC().toString(Qt::ISODateWithMs)}};
        }
        QJsonObject operator()(const QByteArray &data) const
        {
            return {{dataTag, QString::fromLatin1(data.toBase64())}};
        }
    };
    return std::visit(Encoder{}, value);
}

std::optional<qint64> integerFrom(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives its fallback for a fraction or an out-of-range number.
    const qint64 integer = value.toInteger(0);
    // Two fallbacks tell a real zero from a failure: 0 gives 0 both times and is accepted, while
    // 2.5 gives 0 and then 1 and is rejected.
    if (integer == 0 && value.toInteger(1) != 0)
        return std::nullopt;
    return integer;
}

std::optional<Defaults::Value> decodeValue(const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    // An entry that is no object converts to an empty one and is turned away here too.
    if (object.size() != 1)
        return std::nullopt;
    const QString tag = object.begin().key();
    const QJsonValue value = object.begin().value();
    if (tag == textTag && value.isString())
        return value.toString();
    if (tag == integerTag) {
        if (const std::optional<qint64> integer = integerFrom(value))
            return *integer;
        return std::nullopt;
    }
    if (tag == booleanTag && value.isBool())
        return value.toBool();
    if (tag == dateTag && value.isString()) {
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return date.toUTC();
    }
    if (tag == dataTag && value.isString()) {
        // Strict decoding makes a damaged entry absent; the lenient default would skip bad
        // characters and return different bytes.
        QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
            value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return std::nullopt;
        return std::move(result.decoded);
    }
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A write may take only part of the bytes, so each step goes on from the count so far. An
        // interrupted call is repeated; a result of zero counts as failure, or the loop might
        // never end.
        const ssize_t step = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

} // namespace

FileDefaults::FileDefaults(QString path) : m_path(std::move(path)) {}

std::shared_ptr<FileDefaults> FileDefaults::open(const QString &suiteName, const QString &folder)
{
    // With an empty folder the path below would start at the file system's root.
    if (!Paths::isPathComponent(suiteName) || folder.isEmpty())
        return nullptr;
    return std::make_shared<FileDefaults>(folder + u'/' + suiteName + ".json"_L1);
}

std::optional<Defaults::Value> FileDefaults::value(const QString &key) const
{
    const QJsonObject entries = readEntries();
    const auto entry = entries.constFind(key);
    if (entry == entries.constEnd())
        return std::nullopt;
    // An entry that does not decode looks the same to the caller as a missing key.
    return decodeValue(*entry);
}

void FileDefaults::setValue(const QString &key, const Value &value)
{
    const QJsonObject entry = encodeValue(value);
    update([&](QJsonObject &entries) { entries.insert(key, entry); });
}

void FileDefaults::remove(const QString &key)
{
    update([&](QJsonObject &entries) { entries.remove(key); });
}

QStringList FileDefaults::keys() const
{
    return readEntries().keys();
}

void FileDefaults::removeAll()
{
    update([](QJsonObject &entries) { entries = QJsonObject(); });
}

std::optional<QJsonObject> FileDefaults::readFile() const
{
    QFile file(m_path);
    // A missing file is an empty suite, but one that exists and will not open gives none, which
    // keeps update from writing over it.
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? std::nullopt : std::optional(QJsonObject());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A file of zero bytes is no JSON object either, so it counts as damaged and not as empty.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonObject FileDefaults::readEntries() const
{
    return readFile().value_or(QJsonObject());
}

bool FileDefaults::setAside() const
{
    // Writers hold the suite's lock here, so no other process picks the same name meanwhile.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString aside = m_path + ".damaged-"_L1 + stamp;
    // Rename silently replaces an existing target, so a second damaged file within the same second
    // gets "-2" at the end, the next "-3".
    for (int count = 2; QFileInfo::exists(aside); ++count)
        aside = m_path + ".damaged-"_L1 + stamp + u'-' + QString::number(count);
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) !=
        0) {
        qCWarning(defaultsLog, "an unreadable settings file could not be set aside; not writing");
        return false;
    }
    qCWarning(defaultsLog) << "an unreadable settings file was set aside as" << aside;
    return true;
}

void FileDefaults::update(const std::function<void(QJsonObject &)> &change)
{
    if (!FileSystem::local().createFolder(QFileInfo(m_path).path()))
        return;
    // The lock has a file of its own because writeEntries replaces the settings file: a lock on
    // the old file would not hold back a writer that opens the new one.
    const QByteArray lockPath = QFile::encodeName(m_path + ".lock"_L1);
    // The lock lasts until this descriptor closes at the end of the method, after the write.
    // O_CLOEXEC keeps a started program from inheriting the descriptor and holding the lock
    // longer.
    const FileDescriptor lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.isOpen())
        return;
    int locked = -1;
    do {
        locked = ::flock(lock.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return;

    // Read only under the lock, so changes by earlier writers are included. readEntries would not
    // do here, as it turns a damaged file into an empty suite and hides the need to set it aside.
    std::optional<QJsonObject> before = readFile();
    if (!before) {
        if (!setAside())
            return;
        before.emplace();
    }
    QJsonObject entries = *before;
    change(entries);
    // Setting an equal value or removing an absent key leaves the file untouched.
    if (entries != *before)
        writeEntries(entries);
}

void FileDefaults::writeEntries(const QJsonObject &entries) const
{
    // The temporary file sits beside the target because rename cannot cross file systems. mkostemp
    // fills in the X characters in this buffer, which then holds the real path.
    QByteArray temporaryPath = QFile::encodeName(m_path + ".XXXXXX"_L1);
    // mkostemp makes the file readable and writable by this user only.
    FileDescriptor file(::mkostemp(temporaryPath.data(), O_CLOEXEC));
    if (!file.isOpen())
        return;
    auto removeTemporary = qScopeGuard([&] { ::unlink(temporaryPath.constData()); });

    const QByteArray bytes = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    // The data must be on disk before the rename, or a crash could leave the settings name on an
    // incomplete file. On any failure here the old file stays and the guard removes the temporary
    // one.
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close())
        return;
    const QByteArray target = QFile::encodeName(m_path);
    // After the rename the temporary name is free for another writer, so the guard must no longer
    // unlink it.
    if (::rename(temporaryPath.constData(), target.constData()) == 0)
        removeTemporary.dismiss();
}

} // namespace talmora
