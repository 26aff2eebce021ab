#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace talmora {

// The kinds of change that the processes of the product announce to one another. A note
// carries nothing but its name; a receiver re-reads the shared store itself.
class DarwinNote
{
public:
    enum Value
    {
        accountChanged,
        contentChanged,
        command,
        state,
        result,
        privacyChanged
    };

    DarwinNote() = default;
    constexpr DarwinNote(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The notification name: "com.kelvanor.talmora.note." followed by the case name.
    QString toRaw() const;
    // Exactly one of the six full names; anything else, a bare case name included, is none.
    static std::optional<DarwinNote> fromRaw(QStringView text);
    static QList<DarwinNote> allCases();

private:
    Value m_value = accountChanged;
};

// One registration of a handler for one note with the process's notify centre, standing
// from start() until stop() or destruction. The object's address is its observer token, so
// two observations of one note are registered and removed independently.
class DarwinObservation
{
public:
    // Runs on the thread that delivers the note, which need not be the owner's.
    using Handler = std::function<void()>;

    DarwinObservation(DarwinNote note, Handler handler);
    ~DarwinObservation();
    DarwinObservation(const DarwinObservation &) = delete;
    DarwinObservation &operator=(const DarwinObservation &) = delete;

    DarwinNote note() const { return m_note; }
    bool active() const { return m_active; }

    // Registers with the notify centre; called once, or again only after stop().
    void start();
    // Unregisters when active; does nothing otherwise.
    void stop();

    // The delivery function given to the notify centre; a null token is ignored.
    static void deliver(void *observer);

private:
    const DarwinNote m_note;
    const Handler m_handler;
    bool m_active = false;
};

namespace DarwinBus {

// Posts the note's name; failures are not reported.
void post(DarwinNote note);
// A started observation; notes arrive for as long as the caller keeps it.
std::unique_ptr<DarwinObservation> observe(DarwinNote note, DarwinObservation::Handler handler);

} // namespace DarwinBus

} // namespace talmora
