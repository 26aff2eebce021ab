#pragma once

#include "Desktop/InsertionDestination.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace talmora::test {

// A captured field of another application, as text the test reads, with the selection a capture
// finds in it: an insertion replaces the text and hands out a receipt (or pastes without one, or
// fails, as set); an undo through the receipt puts the earlier text back. Insertions can be held
// until the test releases them.
class FakeDestination final : public QObject,
                              public InsertionDestination,
                              public std::enable_shared_from_this<FakeDestination>
{
    Q_OBJECT

public:
    enum class Outcome
    {
        confirmed,
        pasted,
        failed
    };

    QString appName() const override;
    std::optional<QString> selectedText() const override { return selection; }
    std::optional<QString> surroundingContext() const override { return context; }
    bool isSameField(const InsertionDestination &other) const override { return &other == this; }
    QCoro::Task<InsertResult> insert(QString text, std::stop_token cancel = {},
                                     BeforeText beforeText = {}) override;

    // Lets held insertions go on.
    void release();

    // The application's name; none gives "previous app".
    std::optional<QString> name;
    std::optional<QString> context;
    std::optional<QString> selection;
    QString field;
    Outcome outcome = Outcome::confirmed;
    // The failure of Outcome::failed.
    InsertError failure = InsertionFailure{InsertionFailure::Kind::stale};
    // Set: an undo through a receipt fails with it.
    std::optional<InsertError> undoFailure;
    bool hold = false;
    // Every text the field was asked to take, once the insertion's wait before the text ended.
    QStringList inserted;
    int undos = 0;

Q_SIGNALS:
    void released();
};

} // namespace talmora::test
