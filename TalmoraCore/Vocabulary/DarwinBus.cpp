/*
 * Announces named notes between processes and lets a handler listen for one of them. A DarwinNote
 * becomes its full name through the table below, and post hands that name to the shared
 * NotifyCenter. observe builds and starts a DarwinObservation; the centre gets its address
 * together with the static deliver function, which turns the address back into the object and runs
 * its handler. stop, which the destructor also calls, withdraws the same address and name.
 */
#include "Vocabulary/DarwinBus.h"

#include "NotifyCenter.h"
#include "Vocabulary/RawValue.h"

namespace talmora {

namespace {
// Indexed by DarwinNote::Value, so the order here must follow the enum.
constexpr std::array<QStringView, 6> kDarwinBusRawValues{
    u"com.kelvanor.talmora.note.accountChanged", u"com.kelvanor.talmora.note.contentChanged",
    u"com.kelvanor.talmora.note.command",        u"com.kelvanor.talmora.note.state",
    u"com.kelvanor.talmora.note.result",         u"com.kelvanor.talmora.note.privacyChanged"};
} // namespace

QString DarwinNote::toRaw() const
{
    return kDarwinBusRawValues[m_value].toString();
}

std::optional<DarwinNote> DarwinNote::fromRaw(QStringView text)
{
    return raw::caseOf<DarwinNote>(kDarwinBusRawValues, text);
}

QList<DarwinNote> DarwinNote::allCases()
{
    return raw::allCases<DarwinNote, kDarwinBusRawValues.size()>();
}

DarwinObservation::DarwinObservation(DarwinNote note, Handler handler)
    : m_note(note), m_handler(std::move(handler))
{
}

DarwinObservation::~DarwinObservation()
{
    stop();
}

void DarwinObservation::start()
{
    NotifyCenter::shared().addObserver(this, &DarwinObservation::deliver, m_note.toRaw());
    m_active = true;
}

void DarwinObservation::stop()
{
    // Lets the destructor call stop() again after an explicit stop().
    if (!m_active)
        return;
    m_active = false;
    NotifyCenter::shared().removeObserver(this, m_note.toRaw());
}

void DarwinObservation::deliver(void *observer)
{
    if (!observer)
        return;
    // A copy keeps the handler alive even when it releases its own observation.
    const Handler handler = static_cast<DarwinObservation *>(observer)->m_handler;
    handler();
}

namespace DarwinBus {

void post(DarwinNote note)
{
    NotifyCenter::shared().post(note.toRaw());
}

std::unique_ptr<DarwinObservation> observe(DarwinNote note, DarwinObservation::Handler handler)
{
    auto observation = std::make_unique<DarwinObservation>(note, std::move(handler));
    observation->start();
    return observation;
}

} // namespace DarwinBus

} // namespace talmora
