#pragma once

#include "Desktop/InsertionFailure.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talmora {

class InsertionReceipt;

// A finished insertion: its receipt when the field confirmed the text, else none. (A struct
// rather than the bare pointer: GCC 12 cannot compile a task of an expected shared pointer.)
struct Inserted
{
    std::shared_ptr<InsertionReceipt> receipt;
};
using InsertResult = std::expected<Inserted, InsertError>;
// What an insertion waits for after its checks, before the text goes in.
using BeforeText = std::function<QCoro::Task<>()>;

// Where a result goes: a field of another application captured when the operation began.
class InsertionDestination
{
public:
    virtual ~InsertionDestination() = default;

    // The application's name for people, or "previous app".
    virtual QString appName() const = 0;
    // The text the insertion will replace, when there is any.
    virtual std::optional<QString> selectedText() const = 0;
    // The text around the cursor as the rewrite's context block, when it is short enough.
    virtual std::optional<QString> surroundingContext() const = 0;
    virtual bool isSameField(const InsertionDestination &other) const = 0;
    // Puts the text in, after beforeText (when given) has ended. A stop request before anything
    // is typed ends it as cancelled.
    virtual QCoro::Task<InsertResult> insert(QString text, std::stop_token cancel = {},
                                             BeforeText beforeText = {}) = 0;
};

// What a confirmed insertion leaves behind: for five minutes, and while the field reads as it
// did right after the insertion, a target on the inserted text and its undo.
class InsertionReceipt
{
public:
    virtual ~InsertionReceipt() = default;

    virtual std::shared_ptr<InsertionDestination> liveTarget() const = 0;
    virtual QCoro::Task<std::expected<void, InsertError>> undo() = 0;
};

} // namespace talmora
