#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace talmora {

// One compiled ICU regular expression, matched on a QString's UTF-16 buffer. Immutable after
// construction, so one instance (a function-local static) serves every thread at once.
class TextPattern
{
public:
    enum class Case
    {
        sensitive,
        insensitive
    };

    // A UTF-16 range of the searched text, end exclusive.
    struct Range
    {
        qsizetype start = 0;
        qsizetype end = 0;

        friend bool operator==(const Range &, const Range &) = default;
    };

    // The pattern is fixed program text: one that does not compile is a programming error.
    TextPattern(QStringView pattern, Case matching);
    ~TextPattern();
    TextPattern(const TextPattern &) = delete;
    TextPattern &operator=(const TextPattern &) = delete;

    // Every match in reading order, as ICU finds them without overlaps.
    QList<Range> findAll(QStringView text) const;
    // True when the whole text is one match.
    bool matchesWhole(QStringView text) const;
    // Every match replaced; "$1" in the replacement stands for group 1's text.
    QString replaceAll(QStringView text, QStringView replacement) const;
    // The same, but a match for which accept gives false stays as it is.
    QString replaceAll(QStringView text, QStringView replacement,
                       const std::function<bool(QStringView match)> &accept) const;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace talmora
