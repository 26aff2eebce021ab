/*
 * Turns a recorded insertion back into a target while it is fresh and the field still reads as
 * recorded. undo goes through liveTarget and inserts the original text over the inserted range.
 * All receipts share one replaceable clock.
 */
#include "Desktop/InsertionReceipt.h"

namespace talmora {

namespace {

std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> current = [] { return QDateTime::currentDateTimeUtc(); };
    return current;
}

} // namespace

InsertionTarget::Receipt::Receipt(RunningApplication app, Element element, QString expected,
                                  Range selection, Range inserted, QString original, Method method,
                                  QDateTime expires)
    : app(std::move(app)), element(std::move(element)), expected(std::move(expected)),
      selection(selection), inserted(inserted), original(std::move(original)), method(method),
      expires(std::move(expires))
{
}

void InsertionTarget::Receipt::setClock(std::function<QDateTime()> clockFunction)
{
    clock() = std::move(clockFunction);
}

QDateTime InsertionTarget::Receipt::currentTime()
{
    return clock()();
}

std::shared_ptr<InsertionDestination> InsertionTarget::Receipt::liveTarget() const
{
    // The moment of expiry itself already counts as expired.
    if (!(currentTime() < expires))
        return nullptr;
    // The recorded reading becomes the value to match, and the inserted range becomes what the
    // next insertion replaces.
    auto target =
        std::make_shared<InsertionTarget>(app, element, expected, selection, method, inserted);
    if (!target->isUnchanged())
        return nullptr;
    return target;
}

QCoro::Task<std::expected<void, InsertError>> InsertionTarget::Receipt::undo()
{
    const auto target = liveTarget();
    if (!target)
        co_return std::unexpected(InsertError(InsertionFailure{InsertionFailure::Kind::stale}));
    // An empty original deletes the inserted text.
    const InsertResult result = co_await target->insert(original);
    if (!result)
        co_return std::unexpected(result.error());
    co_return {};
}

} // namespace talmora
