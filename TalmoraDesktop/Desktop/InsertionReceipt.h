#pragma once

#include "Desktop/InsertionTarget.h"

#include <QDateTime>

namespace talmora {

// A confirmed insertion: the field as read right after it, where the text went and what it
// replaced. Immutable; live for 300 s and only while the field reads as recorded.
class InsertionTarget::Receipt final : public InsertionReceipt
{
public:
    static constexpr std::chrono::seconds lifetime{300};

    Receipt(RunningApplication app, Element element, QString expected, Range selection,
            Range inserted, QString original, Method method, QDateTime expires);

    const RunningApplication app;
    const Element element;
    const QString expected;
    const Range selection;
    const Range inserted;
    const QString original;
    const Method method;
    const QDateTime expires;

    std::shared_ptr<InsertionDestination> liveTarget() const override;
    QCoro::Task<std::expected<void, InsertError>> undo() override;

    // The clock that expiry is measured on; tests move it.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime currentTime();
};

} // namespace talmora
