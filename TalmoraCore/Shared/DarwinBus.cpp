/*
 * Posts and observes named notifications, translating between the DarwinNote enum and its prefixed
 * text name. observe() creates an observation and starts it; NotifyCenter then calls the static
 * deliver() with the observation's address, which leads back to the handler. Destroying the
 * observation ends the registration.
 */
#include "Shared/DarwinBus.h"

#include "NotifyCenter.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

QLatin1StringView caseName(DarwinNote note)
{
    switch (note) {
    case DarwinNote::accountChanged:
        return "accountChanged"_L1;
    case DarwinNote::contentChanged:
        return "contentChanged"_L1;
    case DarwinNote::command:
        return "command"_L1;
    case DarwinNote::state:
        return "state"_L1;
    case DarwinNote::result:
        return "result"_L1;
    case DarwinNote::privacyChanged:
        return "privacyChanged"_L1;
    }
    Q_UNREACHABLE();
    return {};
}

constexpr QLatin1StringView notePrefix{"com.kelvanor.talmora.note."};

} // namespace

QString toRaw(DarwinNote note)
{
    // This text identifies the note to whoever posts or observes it, so renaming a case or the
    // prefix cuts off a process that still uses the old name.
    return notePrefix + caseName(note);
}

std::optional<DarwinNote> darwinNoteFromRaw(QStringView raw)
{
    // Compares with the output of toRaw(), so the two directions cannot drift apart; text without
    // the prefix matches nothing.
    for (const DarwinNote note : allDarwinNotes) {
        if (raw == toRaw(note))
            return note;
    }
    return std::nullopt;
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
    // The object is registered by its address and so must not move while active; observe() keeps
    // it on the heap for that reason.
    NotifyCenter::shared().addObserver(this, &DarwinObservation::deliver, toRaw(m_note));
    m_active = true;
}

void DarwinObservation::stop()
{
    // Makes a second call harmless, such as the destructor running after an explicit stop().
    if (!m_active)
        return;
    m_active = false;
    NotifyCenter::shared().removeObserver(this, toRaw(m_note));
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
    NotifyCenter::shared().post(toRaw(note));
}

std::unique_ptr<DarwinObservation> observe(DarwinNote note, DarwinObservation::Handler handler)
{
    auto observation = std::make_unique<DarwinObservation>(note, std::move(handler));
    observation->start();
    return observation;
}

} // namespace DarwinBus

} // namespace talmora
