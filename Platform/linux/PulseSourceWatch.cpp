/*
 * Detects that a recorded source has vanished or is no longer the default, by asking the server
 * again after source and server events. An event starts a round of two questions; finish collects
 * the answers, and compare judges them once both are in. A different default leads to a follow-up
 * question before it counts as a loss. Rounds, flags and the loss handler are used under the
 * loop's lock, and m_lost limits the report to one.
 */
#include "linux/PulseSourceWatch.h"

#include <pulse/pulseaudio.h>

namespace talmora {

// Does the source exist, which is the default.
struct PulseSourceWatch::Check
{
    // Passed to the callbacks as a raw pointer, so the round must stay in m_rounds until its last
    // callback has run.
    PulseSourceWatch *watch;
    int pending = 2;
    // Turns false when a question could not be sent; such a round ends without a verdict.
    bool answered = true;
    bool present = false;
    std::optional<QByteArray> defaultSource;
    // Of the follow-up question about another default: is it a monitor.
    bool monitor = false;
};

std::expected<std::unique_ptr<PulseSourceWatch>, QString>
PulseSourceWatch::start(QByteArray sourceName, bool followsDefault, std::function<void()> onLoss)
{
    // The watch gets a connection of its own, so its subscription callback displaces no other.
    // onLoss may run on the server thread even before start returns.
    auto connection = PulseConnection::open();
    if (!connection)
        return std::unexpected(connection.error());
    auto watch = std::unique_ptr<PulseSourceWatch>(new PulseSourceWatch(
        std::move(*connection), std::move(sourceName), followsDefault, std::move(onLoss)));
    if (auto error = watch->subscribe())
        return std::unexpected(*error);
    return watch;
}

PulseSourceWatch::PulseSourceWatch(std::unique_ptr<PulseConnection> connection,
                                   QByteArray sourceName, bool followsDefault,
                                   std::function<void()> onLoss)
    : m_connection(std::move(connection)), m_sourceName(std::move(sourceName)),
      m_followsDefault(followsDefault), m_onLoss(std::move(onLoss))
{
}

// Must not run on the server thread, so not from within onLoss: stopping the loop waits for that
// thread.
PulseSourceWatch::~PulseSourceWatch()
{
    {
        // The lock's scope ends before the connection is reset, because the loop can't be stopped
        // while this thread holds its lock.
        const PulseConnection::Lock lock(*m_connection);
        pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
        m_stopped = true;
    }
    // An answer still on its way finds m_stopped; after this no callback runs.
    m_connection.reset();
}

std::optional<QString> PulseSourceWatch::subscribe()
{
    const PulseConnection::Lock lock(*m_connection);
    pa_context_set_subscribe_callback(
        m_connection->context(),
        [](pa_context *, pa_subscription_event_type_t type, std::uint32_t, void *self) {
            // The type combines what changed with how it changed; the mask keeps the former. An
            // event carries an index rather than a name, so a change to any source starts a check.
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            if (facility == PA_SUBSCRIPTION_EVENT_SOURCE ||
                facility == PA_SUBSCRIPTION_EVENT_SERVER)
                static_cast<PulseSourceWatch *>(self)->check();
        },
        this);
    struct Result
    {
        const PulseConnection *connection;
        bool subscribed = false;
    } result{m_connection.get()};
    // The callback is already set, so no event after the subscription is missed. Waiting releases
    // the lock, and checks may already run during it.
    m_connection->wait(pa_context_subscribe(
        m_connection->context(),
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        [](pa_context *, int success, void *data) {
            auto *result = static_cast<Result *>(data);
            result->subscribed = success != 0;
            result->connection->signal();
        },
        &result));
    if (!result.subscribed)
        return m_connection->error("subscribe");
    // The source may have gone between the recording's start and the subscription.
    check();
    return std::nullopt;
}

// On the loop's thread (or under its lock): asks both questions without waiting.
void PulseSourceWatch::check()
{
    if (m_lost || m_stopped)
        return;
    // The vector may move its pointers when it grows, but the Check itself stays put, so the raw
    // pointer remains valid.
    Check *round = m_rounds.emplace_back(new Check{this, 2, true, false, std::nullopt}).get();
    pa_operation *source = pa_context_get_source_info_by_name(
        m_connection->context(), m_sourceName.constData(),
        [](pa_context *, const pa_source_info *info, int last, void *data) {
            auto *round = static_cast<Check *>(data);
            // A found source gives two calls, one with info and last 0, then one with last 1.
            // Finishing on the second keeps the round from being counted twice.
            if (info)
                round->present = true;
            // last is 1 after the list, negative when the server has no such source.
            if (last)
                round->watch->finish(round);
        },
        round);
    if (source)
        pa_operation_unref(source);
    else
        finish(round, false);
    // The round still exists even if the first question failed, as pending has then gone from 2 to
    // 1.
    pa_operation *server = pa_context_get_server_info(
        m_connection->context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *round = static_cast<Check *>(data);
            if (info && info->default_source_name)
                round->defaultSource = QByteArray(info->default_source_name);
            round->watch->finish(round);
        },
        round);
    if (server)
        pa_operation_unref(server);
    else
        finish(round, false);
}

void PulseSourceWatch::finish(Check *round, bool answered)
{
    round->answered = round->answered && answered;
    if (--round->pending > 0)
        return;
    const bool allAnswered = round->answered;
    const bool present = round->present;
    // The answers are taken out first because the next line destroys the round. Erasing comes
    // before compare, which may add a follow-up round or call the loss handler.
    const std::optional<QByteArray> defaultSource = std::move(round->defaultSource);
    std::erase_if(m_rounds, [round](const auto &owned) { return owned.get() == round; });
    if (allAnswered)
        compare(present, defaultSource);
}

void PulseSourceWatch::compare(bool present, const std::optional<QByteArray> &defaultSource)
{
    // Rounds can overlap when events come quickly, so an earlier one may have reported the loss
    // already.
    if (m_lost || m_stopped)
        return;
    if (!present) {
        lose();
        return;
    }
    // A server that names no default gives no ground for a loss.
    if (m_followsDefault && defaultSource && *defaultSource != m_sourceName)
        checkDefault(*defaultSource);
}

// Qt offers no monitor as an input: with a monitor as the server's default, a recording of the
// default records another source, which is still the one recorded. Only a default that is an
// input of its own means the default moved.
void PulseSourceWatch::checkDefault(const QByteArray &defaultSource)
{
    // This round has one question and is erased by its own callback, without going through finish.
    Check *round = m_rounds.emplace_back(new Check{this, 1, true, false, std::nullopt}).get();
    pa_operation *query = pa_context_get_source_info_by_name(
        m_connection->context(), defaultSource.constData(),
        [](pa_context *, const pa_source_info *info, int last, void *data) {
            auto *round = static_cast<Check *>(data);
            // monitor_of_sink holds the index of the monitored sink, or PA_INVALID_INDEX for a
            // source that is no monitor.
            if (info)
                round->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
            if (!last)
                return;
            PulseSourceWatch *watch = round->watch;
            const bool monitor = round->monitor;
            std::erase_if(watch->m_rounds,
                          [round](const auto &owned) { return owned.get() == round; });
            if (!monitor && !watch->m_lost && !watch->m_stopped)
                watch->lose();
        },
        round);
    if (query)
        pa_operation_unref(query);
    else
        std::erase_if(m_rounds, [round](const auto &owned) { return owned.get() == round; });
}

void PulseSourceWatch::lose()
{
    // Set before the handler runs, so that whatever follows already finds the loss reported. The
    // handler runs with the loop's lock held and holds up the server thread for as long as it
    // takes.
    m_lost = true;
    m_onLoss();
}

} // namespace talmora
