#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include <expected>
#include <optional>

namespace talmora {

// Screenshots that wait for a reply, kept as JPEG files in a cache folder under a root folder.
// Paths handed out and accepted are relative to the root.
class PendingImageStore
{
public:
    struct Error
    {
        QString message;
    };

    static constexpr QLatin1StringView folder{"Library/Caches"};
    static constexpr QLatin1StringView prefix{"pending-screenshot-"};

    explicit PendingImageStore(QString root);
    // A store in the shared container of an application group; none when the system has no
    // container for it.
    static std::optional<PendingImageStore> forAppGroup(const QString &appGroup);

    const QString &root() const { return m_root; }

    // Writes the bytes atomically and gives the relative path. An id that is not made of
    // letters, digits and hyphens is refused, so no id can place a file outside the folder.
    std::expected<QString, Error> save(const QByteArray &jpeg, const QString &id) const;
    std::optional<QByteArray> load(const QString &path) const;
    // A path that is not a pending path is left alone without an error.
    std::expected<void, Error> remove(const QString &path) const;
    // Deletes pending files modified more than age seconds before now; never fails.
    void purge(double age, const QDateTime &now) const;

    static bool isPendingPath(QStringView path);

private:
    QString absolute(const QString &path) const;

    QString m_root;
};

} // namespace talmora
