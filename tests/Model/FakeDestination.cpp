/*
 * Acts out an insertion in memory: insert waits if asked to, records the text, can be held, and
 * then ends as cancelled, failed, pasted or confirmed. Only a confirmed one hands out a receipt,
 * which shares ownership of the field and can restore its earlier text.
 */
#include "FakeDestination.h"

#include <QCoro/QCoroSignal>

namespace talmora::test {

namespace {

// Puts the field's earlier text back, once.
class RestoringReceipt final : public InsertionReceipt
{
public:
    RestoringReceipt(std::shared_ptr<FakeDestination> destination, QString before)
        : m_destination(std::move(destination)), m_before(std::move(before))
    {
    }

    std::shared_ptr<InsertionDestination> liveTarget() const override { return m_destination; }

    QCoro::Task<std::expected<void, InsertError>> undo() override
    {
        // Counted before the failure check, so refused undos count too.
        ++m_destination->undos;
        if (m_destination->undoFailure)
            co_return std::unexpected(*m_destination->undoFailure);
        m_destination->field = m_before;
        co_return {};
    }

private:
    std::shared_ptr<FakeDestination> m_destination;
    QString m_before;
};

} // namespace

QString FakeDestination::appName() const
{
    return name.value_or(QStringLiteral("previous app"));
}

QCoro::Task<InsertResult> FakeDestination::insert(QString text, std::stop_token cancel,
                                                  BeforeText beforeText)
{
    // Keeps the field alive across the waits below; the object must therefore be owned by a
    // shared_ptr.
    const std::shared_ptr<FakeDestination> self = shared_from_this();
    if (beforeText)
        co_await beforeText();
    // Recorded before the hold, so cancelled and failed insertions appear here as well.
    inserted.append(text);
    if (hold)
        co_await qCoro(this, &FakeDestination::released);
    if (cancel.stop_requested())
        co_return std::unexpected(InsertError(InsertionCancelled{}));
    if (outcome == Outcome::failed)
        co_return std::unexpected(failure);
    const QString before = field;
    field = text;
    if (outcome == Outcome::pasted)
        co_return Inserted{};
    co_return Inserted{std::make_shared<RestoringReceipt>(self, before)};
}

void FakeDestination::release()
{
    // Cleared before the signal, so an insertion started in response to it is not held.
    hold = false;
    Q_EMIT released();
}

} // namespace talmora::test
