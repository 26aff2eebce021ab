#include "linux/AtspiAccessibility.h"

#include "linux/X11HotKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <memory>
#include <utility>

#include <atspi/atspi.h>

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(accessibilityLog, "com.kelvanor.talmora.accessibility")

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorFree
{
    void operator()(GError *error) const
    {
        if (error)
            g_error_free(error);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Receives a GError out-parameter and reports whether a call failed.
class ErrorSlot
{
public:
    GError **out() { return &m_error; }
    bool failed() const { return m_error != nullptr; }
    ~ErrorSlot() { GErrorFree{}(m_error); }

private:
    GError *m_error = nullptr;
};

// libatspi ends the process (g_error) at its next call once its connection to the
// accessibility bus failed, so nothing may call it past a failed start. The start is the
// process's: a start made before ours (1) is trusted only while the library's bus is there.
bool atspiBusReachable()
{
    static const bool reachable = [] {
        const int started = atspi_init();
        const bool connected = started == 0 || (started == 1 && atspi_get_a11y_bus() != nullptr);
        if (!connected)
            qCWarning(accessibilityLog, "the accessibility bus cannot be reached");
        return connected;
    }();
    return reachable;
}

// How long the end of the program waits for the accessibility bus.
constexpr int kEndTimeoutMs = 1000;

QDBusMessage statusCall(const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
    return message;
}

QDBusMessage getStatus(const QString &property)
{
    QDBusMessage message = statusCall(QStringLiteral("Get"));
    message << QStringLiteral("org.a11y.Status") << property;
    return message;
}

QDBusMessage setStatus(const QString &property, bool value)
{
    QDBusMessage message = statusCall(QStringLiteral("Set"));
    message << QStringLiteral("org.a11y.Status") << property
            << QVariant::fromValue(QDBusVariant(value));
    return message;
}

AtspiAccessible *atspiOf(const Accessibility::Element &element)
{
    return static_cast<AtspiAccessible *>(element.handle.get());
}

// Takes over one reference of the accessible.
std::optional<Accessibility::Element> elementOf(AtspiAccessible *accessible)
{
    if (!accessible)
        return std::nullopt;
    auto *object = ATSPI_OBJECT(accessible);
    Accessibility::Element element{
        QString::fromUtf8(object->app ? object->app->bus_name : ""),
        QString::fromUtf8(object->path ? object->path : ""),
        std::shared_ptr<void>(accessible, [](void *p) { g_object_unref(p); })};
    return element;
}

bool hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

std::optional<AtspiRole> roleOf(AtspiAccessible *accessible)
{
    ErrorSlot error;
    const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
    if (error.failed() || role == ATSPI_ROLE_INVALID)
        return std::nullopt;
    return role;
}

// Qt counts text offsets in UTF-16 units; GTK and the others count code points. The toolkit
// is a property of the application's root: Qt answers nothing for it on other elements.
// Absent when the application could not be asked.
std::optional<bool> asksInUtf16(AtspiAccessible *accessible)
{
    ErrorSlot error;
    GObjectPtr<AtspiAccessible> application(
        atspi_accessible_get_application(accessible, error.out()));
    if (!application)
        return std::nullopt;
    ErrorSlot nameError;
    GCharPtr name(atspi_accessible_get_toolkit_name(application.get(), nameError.out()));
    if (nameError.failed())
        return std::nullopt;
    return name && qstricmp(name.get(), "Qt") == 0;
}

bool isPassword(AtspiAccessible *accessible)
{
    return roleOf(accessible) == ATSPI_ROLE_PASSWORD_TEXT;
}

// The whole text in the toolkit's own form; never for a password field.
std::optional<QString> readText(AtspiAccessible *accessible)
{
    if (isPassword(accessible))
        return std::nullopt;
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text)
        return std::nullopt;
    ErrorSlot error;
    GCharPtr contents(atspi_text_get_text(text.get(), 0, -1, error.out()));
    if (error.failed() || !contents)
        return std::nullopt;
    return QString::fromUtf8(contents.get());
}

QString axRole(AtspiRole role, AtspiAccessible *accessible)
{
    switch (role) {
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
        return QStringLiteral("AXButton");
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
        return QStringLiteral("AXMenuButton");
    case ATSPI_ROLE_COMBO_BOX:
        return QStringLiteral("AXPopUpButton");
    case ATSPI_ROLE_CHECK_BOX:
        return QStringLiteral("AXCheckBox");
    case ATSPI_ROLE_RADIO_BUTTON:
        return QStringLiteral("AXRadioButton");
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_SCROLL_BAR:
        return QStringLiteral("AXSlider");
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
        return QStringLiteral("AXImage");
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
        return QStringLiteral("AXMenu");
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return QStringLiteral("AXMenuItem");
    case ATSPI_ROLE_MENU_BAR:
        return QStringLiteral("AXMenuBar");
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
        return QStringLiteral("AXTable");
    case ATSPI_ROLE_TREE:
        return QStringLiteral("AXOutline");
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
        return QStringLiteral("AXList");
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TREE_ITEM:
    case ATSPI_ROLE_TABLE_ROW:
        return QStringLiteral("AXRow");
    case ATSPI_ROLE_TABLE_CELL:
        return QStringLiteral("AXCell");
    case ATSPI_ROLE_PAGE_TAB_LIST:
        return QStringLiteral("AXTabGroup");
    case ATSPI_ROLE_TOOL_BAR:
        return QStringLiteral("AXToolbar");
    case ATSPI_ROLE_LINK:
        return QStringLiteral("AXLink");
    case ATSPI_ROLE_DOCUMENT_WEB:
        return QStringLiteral("AXWebArea");
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_EDITBAR:
        // One role serves single- and multi-line fields in GTK and Qt.
        return hasState(accessible, ATSPI_STATE_MULTI_LINE) ? QStringLiteral("AXTextArea")
                                                            : QStringLiteral("AXTextField");
    default:
        GCharPtr name(atspi_role_get_name(role));
        return QString::fromUtf8(name.get());
    }
}

// Depth-first search for the element with the keyboard focus. Hidden subtrees and those that
// manage their descendants (huge lists) are skipped.
AtspiAccessible *findFocused(AtspiAccessible *accessible, int depth)
{
    if (depth > 64)
        return nullptr;
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    if (!states)
        return nullptr;
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
        return GObjectPtr<AtspiAccessible>(static_cast<AtspiAccessible *>(g_object_ref(accessible)))
            .release();
    if (depth > 1 && (!atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) ||
                      atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS)))
        return nullptr;
    ErrorSlot error;
    const int count = atspi_accessible_get_child_count(accessible, error.out());
    for (int index = 0; index < count && !error.failed(); ++index) {
        ErrorSlot childError;
        GObjectPtr<AtspiAccessible> child(
            atspi_accessible_get_child_at_index(accessible, index, childError.out()));
        if (!child)
            continue;
        if (AtspiAccessible *found = findFocused(child.get(), depth + 1))
            return found;
    }
    return nullptr;
}

std::optional<std::pair<int, int>> toolkitSelection(AtspiText *text)
{
    ErrorSlot countError;
    const int count = atspi_text_get_n_selections(text, countError.out());
    if (countError.failed())
        return std::nullopt;
    if (count > 0) {
        ErrorSlot error;
        std::unique_ptr<AtspiRange, GFree> range(atspi_text_get_selection(text, 0, error.out()));
        if (error.failed() || !range)
            return std::nullopt;
        if (range->end_offset > range->start_offset)
            return std::pair{range->start_offset, range->end_offset};
    }
    ErrorSlot error;
    const int caret = atspi_text_get_caret_offset(text, error.out());
    if (error.failed() || caret < 0)
        return std::nullopt;
    return std::pair{caret, caret};
}

// A toolkit selection in UTF-16 units: Qt's already is; the others count code points of the
// text, given for them.
Accessibility::Range utf16Range(std::pair<int, int> selection, const QString *codePointText)
{
    if (!codePointText)
        return {selection.first, selection.second - selection.first};
    const qsizetype start = AtspiAccessibility::codePointsToUtf16(*codePointText, selection.first);
    const qsizetype end = AtspiAccessibility::codePointsToUtf16(*codePointText, selection.second);
    return {start, end - start};
}

bool enabledIn(AtspiStateSet *states)
{
    return states && (atspi_state_set_contains(states, ATSPI_STATE_ENABLED) ||
                      atspi_state_set_contains(states, ATSPI_STATE_SENSITIVE));
}

// Only an element with the editable-text interface answers. A read-only Qt field still reports
// EDITABLE (and accepts inserted text), so READ_ONLY has the last word.
std::optional<bool> editableIn(AtspiAccessible *accessible, AtspiStateSet *states)
{
    GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(accessible));
    if (!editable)
        return std::nullopt;
    return states && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE) &&
           !atspi_state_set_contains(states, ATSPI_STATE_READ_ONLY);
}

// Replaces the toolkit's selection (or inserts at its caret) and leaves the caret after the
// text. The selection is read here, at the write, so the text replaces what is selected now.
bool replaceSelection(AtspiAccessible *accessible, const QString &text, bool utf16)
{
    GObjectPtr<AtspiText> textInterface(atspi_accessible_get_text_iface(accessible));
    GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(accessible));
    if (!textInterface || !editable)
        return false;
    const auto selection = toolkitSelection(textInterface.get());
    if (!selection)
        return false;
    const auto [start, end] = *selection;
    if (end > start) {
        ErrorSlot error;
        if (!atspi_editable_text_delete_text(editable.get(), start, end, error.out()) ||
            error.failed())
            return false;
    }
    const QByteArray utf8 = text.toUtf8();
    if (!text.isEmpty()) {
        // The length counts UTF-16 units in Qt; GTK counts bytes and takes -1 for all of them.
        ErrorSlot error;
        if (!atspi_editable_text_insert_text(editable.get(), start, utf8.constData(),
                                             utf16 ? int(text.size()) : -1, error.out()) ||
            error.failed())
            return false;
    }
    const qsizetype length =
        utf16 ? text.size() : AtspiAccessibility::utf16ToCodePoints(text, text.size());
    ErrorSlot error;
    return atspi_text_set_caret_offset(textInterface.get(), int(start + length), error.out()) &&
           !error.failed();
}

} // namespace

// Notes which element of its process reported gaining the focus. The event is ours to free.
void recordFocusReport(AtspiEvent *event, void *reports)
{
    if (event->source && event->detail1 == 1) {
        ErrorSlot error;
        const guint pid = atspi_accessible_get_process_id(event->source, error.out());
        auto &byProcess =
            **static_cast<std::shared_ptr<QHash<qint64, Accessibility::Element>> *>(reports);
        if (!error.failed())
            byProcess.insert(qint64(pid), *elementOf(static_cast<AtspiAccessible *>(
                                              g_object_ref(event->source))));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

AtspiAccessibility::AtspiAccessibility() = default;

qsizetype AtspiAccessibility::codePointsToUtf16(const QString &text, qsizetype codePoints)
{
    qsizetype units = 0;
    for (qsizetype seen = 0; seen < codePoints && units < text.size(); ++seen)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                  text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return units + std::max<qsizetype>(0, codePoints - text.size());
}

qsizetype AtspiAccessibility::utf16ToCodePoints(const QString &text, qsizetype units)
{
    qsizetype codePoints = 0;
    for (qsizetype index = 0; index < units && index < text.size(); ++codePoints)
        index += (text.at(index).isHighSurrogate() && index + 1 < text.size() &&
                  text.at(index + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return codePoints + std::max<qsizetype>(0, units - text.size());
}

bool AtspiAccessibility::isTrusted()
{
    if (m_trusted)
        return true;
    if (!atspiBusReachable())
        return false;
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return false;
    // A bus without its registry answers -1 and no error.
    ErrorSlot error;
    const int applications = atspi_accessible_get_child_count(desktop.get(), error.out());
    m_trusted = !error.failed() && applications >= 0;
    if (!m_trusted)
        qCWarning(accessibilityLog, "the accessibility bus does not answer");
    else
        followFocusReports();
    return m_trusted;
}

// While one of our hot keys is held, the X server sends the active window FocusOut (a grab),
// and GTK then takes the focused state from its field until the key comes up: the reports
// say which element had the focus before that.
void AtspiAccessibility::followFocusReports()
{
    if (m_focusReports)
        return;
    m_focusReports = std::make_shared<QHash<qint64, Element>>();
    AtspiEventListener *listener = atspi_event_listener_new(
        recordFocusReport, new std::shared_ptr<QHash<qint64, Element>>(m_focusReports),
        [](gpointer reports) {
            delete static_cast<std::shared_ptr<QHash<qint64, Element>> *>(reports);
        });
    ErrorSlot error;
    // Registered for the life of the process; only a refused listener is given back.
    if (!atspi_event_listener_register(listener, "object:state-changed:focused", error.out())) {
        qCWarning(accessibilityLog, "focus changes cannot be followed");
        g_object_unref(listener);
    }
}

// The element that reported the focus last, while one of our own keys holds the keyboard and
// only while it still shows: never an element of an earlier capture that no report names.
std::optional<Accessibility::Element>
AtspiAccessibility::reportedFocus(qint64 processIdentifier) const
{
    if (!m_focusReports || !X11HotKeys::holdsKeyboard())
        return std::nullopt;
    const auto reported = m_focusReports->constFind(processIdentifier);
    if (reported == m_focusReports->constEnd())
        return std::nullopt;
    atspi_accessible_clear_cache(atspiOf(*reported));
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(atspiOf(*reported)));
    if (!states || !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) ||
        atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT))
        return std::nullopt;
    return *reported;
}

void AtspiAccessibility::enableManualAccessibility(qint64)
{
    // Qt applications expose their trees only while the desktop's accessibility switch is on,
    // and they follow it when it changes; GTK applications always expose theirs.
    // The switch is the desktop's and persists: only one seen off is ours to turn off again.
    // Every request asks, since the switch may have been turned off since the last one.
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(getStatus(QStringLiteral("IsEnabled"))));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [state = m_switch](QDBusPendingCallWatcher *answered) {
                         answered->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *answered;
                         if (reply.isValid() && reply.value().variant().toBool())
                             return;
                         state->turnedOn = reply.isValid();
                         QDBusConnection::sessionBus().asyncCall(
                             setStatus(QStringLiteral("IsEnabled"), true));
                     });
}

void AtspiAccessibility::endManualAccessibility()
{
    if (!std::exchange(m_switch->turnedOn, false))
        return;
    // A screen reader, or an answer that cannot be read, keeps the switch on.
    const QDBusMessage reader = QDBusConnection::sessionBus().call(
        getStatus(QStringLiteral("ScreenReaderEnabled")), QDBus::Block, kEndTimeoutMs);
    if (reader.type() != QDBusMessage::ReplyMessage ||
        reader.arguments().value(0).value<QDBusVariant>().variant().toBool())
        return;
    QDBusConnection::sessionBus().call(setStatus(QStringLiteral("IsEnabled"), false), QDBus::Block,
                                       kEndTimeoutMs);
}

std::optional<Accessibility::Element>
AtspiAccessibility::applicationElement(qint64 processIdentifier)
{
    if (!isTrusted())
        return std::nullopt;
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    ErrorSlot error;
    const int count = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int index = 0; index < count && !error.failed(); ++index) {
        ErrorSlot childError;
        GObjectPtr<AtspiAccessible> child(
            atspi_accessible_get_child_at_index(desktop.get(), index, childError.out()));
        if (!child)
            continue;
        ErrorSlot pidError;
        const guint pid = atspi_accessible_get_process_id(child.get(), pidError.out());
        if (!pidError.failed() && qint64(pid) == processIdentifier)
            return elementOf(child.release());
    }
    return std::nullopt;
}

std::optional<Accessibility::Element> AtspiAccessibility::focusedElement(qint64 processIdentifier)
{
    // The element that had the focus last time usually still has it: asking it alone costs one
    // call, a walk of the tree many. Its cached states are dropped first, so a focus that moved
    // is seen.
    const auto last = m_lastFocused.constFind(processIdentifier);
    if (last != m_lastFocused.constEnd()) {
        atspi_accessible_clear_cache(atspiOf(*last));
        if (hasState(atspiOf(*last), ATSPI_STATE_FOCUSED))
            return *last;
        m_lastFocused.remove(processIdentifier);
    }
    const auto application = applicationElement(processIdentifier);
    if (!application)
        return std::nullopt;
    atspi_accessible_clear_cache(atspiOf(*application));
    auto focused = elementOf(findFocused(atspiOf(*application), 0));
    if (focused)
        m_lastFocused.insert(processIdentifier, *focused);
    else
        focused = reportedFocus(processIdentifier);
    return focused;
}

std::optional<Accessibility::Element> AtspiAccessibility::parent(const Element &element)
{
    ErrorSlot error;
    AtspiAccessible *parent = atspi_accessible_get_parent(atspiOf(element), error.out());
    if (error.failed() || !parent)
        return std::nullopt;
    if (roleOf(parent) == ATSPI_ROLE_DESKTOP_FRAME) {
        g_object_unref(parent);
        return std::nullopt;
    }
    return elementOf(parent);
}

std::optional<QString> AtspiAccessibility::role(const Element &element)
{
    const auto role = roleOf(atspiOf(element));
    if (!role)
        return std::nullopt;
    return axRole(*role, atspiOf(element));
}

std::optional<QString> AtspiAccessibility::subrole(const Element &element)
{
    if (isPassword(atspiOf(element)))
        return QStringLiteral("AXSecureTextField");
    return std::nullopt;
}

std::optional<bool> AtspiAccessibility::isEnabled(const Element &element)
{
    atspi_accessible_clear_cache(atspiOf(element));
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(atspiOf(element)));
    return enabledIn(states.get());
}

std::optional<bool> AtspiAccessibility::isEditable(const Element &element)
{
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(atspiOf(element)));
    return editableIn(atspiOf(element), states.get());
}

std::optional<QString> AtspiAccessibility::value(const Element &element)
{
    return readText(atspiOf(element));
}

std::optional<Accessibility::Range> AtspiAccessibility::selectedRange(const Element &element)
{
    if (countsUtf16(element))
        return selectedRangeIn(element, QString());
    const auto contents = readText(atspiOf(element));
    if (!contents)
        return std::nullopt;
    return selectedRangeIn(element, *contents);
}

std::optional<Accessibility::Range> AtspiAccessibility::selectedRangeIn(const Element &element,
                                                                        const QString &value)
{
    AtspiAccessible *accessible = atspiOf(element);
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text)
        return std::nullopt;
    const auto selection = toolkitSelection(text.get());
    if (!selection)
        return std::nullopt;
    return utf16Range(*selection, countsUtf16(element) ? nullptr : &value);
}

std::optional<bool> AtspiAccessibility::isSelectedRangeSettable(const Element &element)
{
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(atspiOf(element)));
    return bool(text);
}

bool AtspiAccessibility::setSelectedRange(const Element &element, Range range)
{
    AtspiAccessible *accessible = atspiOf(element);
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text || range.location < 0 || range.length < 0)
        return false;
    qsizetype start = range.location;
    qsizetype end = range.location + range.length;
    if (!countsUtf16(element)) {
        const auto contents = readText(accessible);
        if (!contents)
            return false;
        start = utf16ToCodePoints(*contents, start);
        end = utf16ToCodePoints(*contents, end);
    }
    ErrorSlot error;
    if (start == end) {
        ErrorSlot countError;
        const int count = atspi_text_get_n_selections(text.get(), countError.out());
        for (int index = count - 1; index >= 0; --index) {
            ErrorSlot removeError;
            atspi_text_remove_selection(text.get(), index, removeError.out());
        }
        return atspi_text_set_caret_offset(text.get(), int(start), error.out()) && !error.failed();
    }
    ErrorSlot countError;
    const int count = atspi_text_get_n_selections(text.get(), countError.out());
    const bool set =
        count > 0 ? atspi_text_set_selection(text.get(), 0, int(start), int(end), error.out())
                  : atspi_text_add_selection(text.get(), int(start), int(end), error.out());
    return set && !error.failed();
}

std::optional<bool> AtspiAccessibility::isSelectedTextSettable(const Element &element)
{
    const auto editable = isEditable(element);
    return editable.value_or(false) && !isPassword(atspiOf(element));
}

bool AtspiAccessibility::setSelectedText(const Element &element, const QString &text)
{
    if (!isSelectedTextSettable(element).value_or(false))
        return false;
    return replaceSelection(atspiOf(element), text, countsUtf16(element));
}

bool AtspiAccessibility::setCheckedSelectedText(const Element &element, const QString &text,
                                                const FieldState &checked)
{
    if (checked.secure || !checked.editable.value_or(false))
        return false;
    return replaceSelection(atspiOf(element), text, countsUtf16(element));
}

Accessibility::FieldState AtspiAccessibility::fieldState(const Element &element)
{
    AtspiAccessible *accessible = atspiOf(element);
    atspi_accessible_clear_cache(accessible);
    FieldState field;
    field.secure = isPassword(accessible);
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    field.enabled = enabledIn(states.get());
    field.editable = editableIn(accessible, states.get());
    if (field.secure)
        return field;

    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text)
        return field;
    ErrorSlot error;
    GCharPtr contents(atspi_text_get_text(text.get(), 0, -1, error.out()));
    if (error.failed() || !contents)
        return field;
    field.value = QString::fromUtf8(contents.get());
    if (const auto selection = toolkitSelection(text.get()))
        field.selection = utf16Range(*selection, countsUtf16(element) ? nullptr : &*field.value);
    return field;
}

bool AtspiAccessibility::countsUtf16(const Element &element)
{
    // An application's bus name is never given to another while the bus runs, and its toolkit
    // does not change: once answered, the answer holds for every later question.
    const auto known = m_countsUtf16.constFind(element.application);
    if (known != m_countsUtf16.constEnd())
        return *known;
    const std::optional<bool> utf16 = asksInUtf16(atspiOf(element));
    if (utf16 && !element.application.isEmpty())
        m_countsUtf16.insert(element.application, *utf16);
    return utf16.value_or(false);
}

} // namespace talmora
