#pragma once

#include "Defaults.h"

#include <QJsonObject>

#include <functional>

namespace talmora {

// A suite kept in one JSON file, an object from each key to its tagged value
// ({"text": ...}, {"integer": ...}, {"boolean": ...}, {"date": ISO-8601}, {"data": Base64}).
// Keys are JSON member names, so any text is a key as it stands. Every read reads the file;
// every write takes the suite's lock file, rewrites the whole object into a temporary file
// and renames it over the old one, so readers see either the old or the new file and
// concurrent writers of different keys lose nothing. A file that exists but cannot be read
// or is no JSON object reads as an empty suite; the next write first sets it aside, renamed
// with the suffix ".damaged-" and the time, so that nothing in it is overwritten.
class FileDefaults final : public Defaults
{
public:
    // The suite in the file at that path; its folder is made on the first write.
    explicit FileDefaults(QString path);

    // The suite of that name as the file "<name>.json" in the folder; absent when the name
    // cannot be a file name there.
    static std::shared_ptr<FileDefaults> open(const QString &suiteName, const QString &folder);

    QString path() const { return m_path; }

    std::optional<Value> value(const QString &key) const override;
    void setValue(const QString &key, const Value &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    void removeAll() override;

private:
    // The entries; an empty object when there is no file, none when the file cannot be read
    // or holds no JSON object.
    std::optional<QJsonObject> readFile() const;
    QJsonObject readEntries() const;
    // Renames an unreadable file out of the way; false when it stays in place.
    bool setAside() const;
    // Applies the change to the current entries under the write lock and writes them back
    // when they changed.
    void update(const std::function<void(QJsonObject &)> &change);
    void writeEntries(const QJsonObject &entries) const;

    const QString m_path;
};

} // namespace talmora
