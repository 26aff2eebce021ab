/*
 * Builds the general settings page and keeps its controls in step with the model, the shortcuts,
 * the system services and the stored defaults behind them. The constructor reads the permission
 * and login state, lets the build methods add their sections to one scrolled column, then has the
 * show methods fill them. A user's click changes the model, a service or a stored value, and a
 * show method redraws the controls from the result. Showing the page reloads the stored choices,
 * hiding it ends a microphone test and a shortcut recording, and activating the application checks
 * the permissions again.
 */
#include "GeneralSettings/GeneralSettingsView.h"

#include "Accessibility.h"
#include "Brand/Brand.h"
#include "Brand/BrandComboBox.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "Defaults.h"
#include "GeneralSettings/GeneralRows.h"
#include "GeneralSettings/MicrophoneTest.h"
#include "KeyMonitor.h"
#include "LoginItem.h"
#include "Model/AppModel.h"
#include "SpeechRecognizer.h"
#include "Vocabulary/NotificationCenter.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// Posted without any data by postPillPreferences; a listener has to register under exactly this
// text and read the values from the defaults.
constexpr QLatin1StringView pillPreferencesNotification{"talmora.mac.pillPreferences"};

// The sound settings of the desktop in use: GNOME's panel, else the PulseAudio mixer.
void openDesktopSoundSettings()
{
    // startDetached returns false when the program cannot be started, for example because it is
    // not installed, and only then is the mixer tried.
    if (QProcess::startDetached(u"gnome-control-center"_s, {u"sound"_s}))
        return;
    QProcess::startDetached(u"pavucontrol"_s, {});
}

} // namespace

// The values follow the member order of Environment, so the two have to change together. The page
// uses all five pointers without a null check, the speech one already during construction through
// showPermissions.
GeneralSettingsView::Environment GeneralSettingsView::Environment::live()
{
    return {&Accessibility::shared(), &KeyMonitor::shared(), &SpeechRecognizer::shared(),
            &AudioInput::shared(), &LoginItem::shared()};
}

// Members are initialised in the order of their declaration, not of this list. m_accessibility has
// to be declared before m_inputMonitoring, which reads it, and m_loginItem before m_login. The
// MicrophoneTest is a child of the page and is deleted with it.
GeneralSettingsView::GeneralSettingsView(AppModel &model, Shortcuts &shortcuts,
                                         Environment environment, QWidget *parent)
    : QWidget(parent), openSoundSettings(openDesktopSoundSettings), m_model(model),
      m_shortcuts(shortcuts), m_environment(environment), m_loginItem(*environment.loginItem),
      m_microphone(new MicrophoneTest(*environment.audioInput, this)),
      m_devices(Microphone::available(*environment.audioInput)),
      m_accessibility(environment.accessibility->isTrusted()),
      m_inputMonitoring(environment.keyMonitor->canListen() || m_accessibility),
      m_login(m_loginItem.isEnabled())
{
    setObjectName(u"mac.settings.general"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The viewport and the content leave their background unpainted, so that of the window shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(20, 16, 20, 20);
    page->setSpacing(18);
    // The order of these calls is the order on the page, with the "more options" button above the
    // sections it opens.
    buildPermissions(page);
    buildLogin(page);
    buildMoreSwitch(page);
    buildWritingPreferences(page);
    buildSpeech(page);
    buildShortcuts(page);
    buildAppChoices(page);
    buildPill(page);
    page->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Connected after the build calls, as the handler uses the level bar and the test button made
    // in buildSpeech.
    connect(&m_model, &AppModel::captureStateChanged, this,
            &GeneralSettingsView::captureStateChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refreshPermissions();
            });
    // A filter on the application object sees the events of other objects too, so eventFilter has
    // to stay cheap and pass on what it does not need.
    qApp->installEventFilter(this);
    showPermissions();
    showLogin();
    // This also runs showAppChoices, so the app section has to be built by now. The pill's
    // controls are first filled by showEvent.
    showMoreSections();
}

// The microphone test stops as the page goes and says so; by then only the QWidget is left to
// hear it.
GeneralSettingsView::~GeneralSettingsView()
{
    // Naming only the receiver drops every connection from the test to this page at once,
    // including those made in buildPermissions and buildMicrophoneRows.
    m_microphone->disconnect(this);
}

// The stored values may have changed while the page was hidden, so they are read again each time
// it is shown, before the base class handles the event.
void GeneralSettingsView::showEvent(QShowEvent *event)
{
    loadStoredChoices();
    showAppChoices();
    QWidget::showEvent(event);
}

void GeneralSettingsView::hideEvent(QHideEvent *event)
{
    // Without these two calls, a test would go on listening and the next key press could still be
    // taken as a shortcut after the page is gone from view.
    m_microphone->stop();
    m_shortcuts.setRecording(std::nullopt);
    QWidget::hideEvent(event);
}

bool GeneralSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // The palette change is handled only when it is sent to the application itself, so the
    // appearance is applied once and not again for each widget. The event is then passed on, not
    // consumed.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        SettingsKit::applyAppearance(this);
    return QWidget::eventFilter(watched, event);
}

// Both change handlers also run when a stored value replaces the one shown, as the pill
// reads them back at once.
void GeneralSettingsView::loadStoredChoices()
{
    // An absent value counts as "notch" for the placement, as false for more options and as true
    // for the idle pill.
    Defaults &defaults = m_model.defaults();
    const QString placement = defaults.text(QString(placementKey)).value_or(u"notch"_s);
    m_showMore = defaults.boolean(QString(moreKey)).value_or(false);
    const bool idle = defaults.boolean(QString(idlePillKey)).value_or(true);
    // Saving a value just read looks needless, but it also updates the field and posts the
    // notification. If the page holds "notch" and "bottom" is stored, savePlacement("bottom")
    // makes the pill follow; with equal values nothing is posted.
    if (placement != m_placement)
        savePlacement(placement);
    if (idle != m_idlePill)
        saveIdlePill(idle);
    showMoreSections();
    showPillChoices();
}

// Runs when the application becomes active, as the user may come back from the desktop's settings.
// Accessibility is read before input monitoring, which counts as given when either it or the key
// monitor allows it. The new device list serves both the permission row and the microphone picker.
void GeneralSettingsView::refreshPermissions()
{
    m_accessibility = m_environment.accessibility->isTrusted();
    m_devices = Microphone::available(*m_environment.audioInput);
    m_inputMonitoring = m_environment.keyMonitor->canListen() || m_accessibility;
    showPermissions();
    showMicrophones();
}

// The desktop exposes applications' fields once its accessibility switch is on; the row
// follows at the next activation.
void GeneralSettingsView::requestAccessibility()
{
    m_environment.accessibility->enableManualAccessibility(QApplication::applicationPid());
}

// The desktop has no settings pane for watching keys: without an X server nothing grants it.
void GeneralSettingsView::requestInputMonitoring()
{
    // The answer replaces the field at once, so a granted request hides the row without waiting
    // for the next activation.
    m_inputMonitoring = m_environment.keyMonitor->requestListenAccess();
    showPermissions();
}

// Combines the device list from the last refresh with the test's current answer: an empty list or
// a refused test is enough to make the row ask for access.
bool GeneralSettingsView::microphoneAllowed() const
{
    return !m_devices.isEmpty() && !m_microphone->refused();
}

// Asked anew at each call and not kept in a field, so a speech model installed meanwhile can count
// at the next showPermissions.
bool GeneralSettingsView::speechAllowed() const
{
    return !m_environment.speech->installedLocales().isEmpty();
}

void GeneralSettingsView::buildPermissions(QVBoxLayout *page)
{
    auto *section = new FormSection(u"permissions"_s, this);
    // This one row replaces the separate ones once everything is allowed, so it needs neither a
    // detail nor a button.
    m_allPermissions =
        new PermissionRow(u"microphone and typing into apps"_s, QString(), QString(), section);
    m_accessibilityRow =
        new PermissionRow(u"type into other apps"_s,
                          u"needs accessibility (assistive technologies)"_s, u"enable…"_s, section);
    // button() is null for a row made with an empty button title. The accessibility, microphone
    // and role key rows have one; the speech row does not, so it must not be connected.
    connect(m_accessibilityRow->button(), &QAbstractButton::clicked, this,
            &GeneralSettingsView::requestAccessibility);
    m_microphoneRow = new PermissionRow(
        u"microphone"_s, u"allow microphone access in your desktop's sound settings."_s,
        u"open sound settings…"_s, section);
    // The lambda reads openSoundSettings at the time of the click, so a function assigned after
    // construction is the one that runs.
    connect(m_microphoneRow->button(), &QAbstractButton::clicked, this,
            [this] { openSoundSettings(); });
    m_speechRow =
        new PermissionRow(u"speech recognition"_s, u"install the package "_s + speechModelPackage,
                          QString(), section);
    // Linux does not see the Fn key: the row names the key that holds its role. Key events come
    // from X11, which a Wayland session without X does not have.
    m_fnRow = new PermissionRow(QString(), u"needs key events (X11)"_s, u"enable…"_s, section);
    // The title is empty until showPermissions finds the key, so the object name is set by hand
    // and does not depend on it.
    m_fnRow->setObjectName(u"mac.settings.permission.roleKey"_s);
    connect(m_fnRow->button(), &QAbstractButton::clicked, this,
            &GeneralSettingsView::requestInputMonitoring);
    for (PermissionRow *row :
         {m_allPermissions, m_accessibilityRow, m_microphoneRow, m_speechRow, m_fnRow})
        section->rows()->addWidget(row);

    QWidget *tryIt = GeneralRows::settingLabel(u"try it"_s, QString(), section);
    m_tryItDetail = tryIt->findChild<QLabel *>(u"detail"_s);
    auto *practice = new BrandButton(u"open a practice page"_s, BrandButton::Kind::outline, false);
    connect(practice, &QAbstractButton::clicked, this, [this] { openPracticePage(); });
    section->rows()->addWidget(GeneralRows::labelledRow(tryIt, practice, section));
    section->setFooter(u"talmora never presses return or sends anything. when it has to paste, "
                       u"your clipboard is put back."_s);
    page->addWidget(section);
    // New bindings can change the key named in the role key row and in the "try it" text. A test's
    // problem can change whether the microphone counts as allowed.
    connect(&m_shortcuts, &Shortcuts::bindingsChanged, this, &GeneralSettingsView::showPermissions);
    connect(m_microphone, &MicrophoneTest::problemChanged, this,
            &GeneralSettingsView::showPermissions);
}

void GeneralSettingsView::showPermissions()
{
    const bool microphone = microphoneAllowed();
    const bool speech = speechAllowed();
    // Input monitoring is left out of this sum, so the role key row can appear beside the combined
    // row. If only the speech model is missing, the accessibility and microphone rows return with
    // their check marks and the speech row joins them.
    const bool all = m_accessibility && microphone && speech;
    m_allPermissions->setAllowed(true);
    m_allPermissions->setVisible(all);
    m_accessibilityRow->setVisible(!all);
    m_accessibilityRow->setAllowed(m_accessibility);
    m_microphoneRow->setVisible(!all);
    m_microphoneRow->setAllowed(microphone);
    // The speech row is visible only while speech is not allowed, so its starting state of not
    // allowed is never changed.
    m_speechRow->setVisible(!speech);
    m_fnRow->setVisible(m_shortcuts.usesFn() && !m_inputMonitoring);
    // The first binding whose key holds the role gives the row its title. Without such a binding
    // the title keeps its last text.
    for (const auto &[action, binding] : m_shortcuts.bindings()) {
        if (const std::optional<QString> key = Shortcuts::fnRoleKeyName(binding.key)) {
            m_fnRow->setTitle(*key + u" shortcut in other apps"_s);
            break;
        }
    }
    m_tryItDetail->setText(u"press and hold "_s + m_shortcuts.label(Shortcuts::Action::dictate) +
                           u", talk, then release. or double-tap to start or stop hands-free."_s);
}

void GeneralSettingsView::buildLogin(QVBoxLayout *page)
{
    auto *section = new FormSection(QString(), this);
    m_loginSwitch = new Switch(section);
    m_loginSwitch->setObjectName(u"mac.settings.login"_s);
    m_loginSwitch->setAccessibleName(u"open at login"_s);
    // Only the user's clicks change the login item: the switch's own update to the real state
    // afterwards must not run it again.
    connect(m_loginSwitch, &QAbstractButton::clicked, this, &GeneralSettingsView::setOpenAtLogin);
    section->rows()->addWidget(GeneralRows::labelledRow(
        SettingsKit::label(u"open at login"_s, TypeScale::font(TypeScale::body),
                           SettingsKit::Tone::ink),
        m_loginSwitch, section));
    m_loginProblemLine = GeneralRows::alarmLine(section);
    m_loginProblemLine->setObjectName(u"mac.settings.loginProblem"_s);
    section->rows()->addWidget(m_loginProblemLine);
    page->addWidget(section);
}

// The switch has already moved when this runs, so the real state is read back whether or not the
// change worked. If switching on fails and the item is still off, m_login is false and showLogin
// moves the switch back, with the problem below it.
void GeneralSettingsView::setOpenAtLogin(bool enabled)
{
    const auto changed = m_loginItem.setEnabled(enabled);
    if (changed) {
        m_loginProblem.reset();
    } else {
        // The log gets the detailed error, while the page shows a fixed text.
        qWarning("login item change failed: %s", qUtf8Printable(changed.error()));
        m_loginProblem = loginProblemText;
    }
    m_login = m_loginItem.isEnabled();
    showLogin();
}

void GeneralSettingsView::showLogin()
{
    m_loginSwitch->setChecked(m_login);
    GeneralRows::showProblem(m_loginProblemLine, m_loginProblem);
}

void GeneralSettingsView::buildMoreSwitch(QVBoxLayout *page)
{
    auto *section = new FormSection(QString(), this);
    m_moreButton = new BrandButton(u"more options"_s, BrandButton::Kind::quiet, false, section);
    m_moreButton->setObjectName(u"mac.settings.more"_s);
    connect(m_moreButton, &QAbstractButton::clicked, this, &GeneralSettingsView::toggleMoreOptions);
    section->rows()->addWidget(m_moreButton, 0, Qt::AlignLeft);
    section->setFooter(u"writing and rewriting, speech and the microphone, shortcuts, choices "
                       u"for each app, and the pill."_s);
    page->addWidget(section);
}

void GeneralSettingsView::toggleMoreOptions()
{
    m_showMore = !m_showMore;
    // Stored at once, because loadStoredChoices reads this value at the next show and would
    // otherwise undo the choice.
    m_model.defaults().setValue(QString(moreKey), m_showMore);
    showMoreSections();
}

// Applies m_showMore to the collected sections. The app section is not among them, as it also
// needs an application with a name, so showAppChoices decides on it separately.
void GeneralSettingsView::showMoreSections()
{
    m_moreButton->setText(m_showMore ? u"fewer options"_s : u"more options"_s);
    m_moreButton->updateGeometry();
    for (QWidget *section : std::as_const(m_moreSections))
        section->setVisible(m_showMore);
    showAppChoices();
}

void GeneralSettingsView::buildAppChoices(QVBoxLayout *page)
{
    m_appSection = new FormSection(u"writing choices for each app"_s, this);
    m_saveAppChoices = new BrandButton(QString(), BrandButton::Kind::outline, false, m_appSection);
    connect(m_saveAppChoices, &QAbstractButton::clicked, &m_model,
            &AppModel::saveWritingChoicesForApp);
    m_forgetAppChoices = new BrandButton(QString(), BrandButton::Kind::quiet, false, m_appSection);
    connect(m_forgetAppChoices, &QAbstractButton::clicked, &m_model,
            &AppModel::clearWritingChoicesForApp);
    m_appSection->rows()->addWidget(m_saveAppChoices, 0, Qt::AlignLeft);
    m_appSection->rows()->addWidget(m_forgetAppChoices, 0, Qt::AlignLeft);
    // The footer label is kept, since its text contains the application's name and is rewritten
    // when that changes.
    m_appFooter = m_appSection->setFooter(QString());
    page->addWidget(m_appSection);
    // The buttons name the application they store for, so they follow it while shown.
    connect(&m_model, &AppModel::previousAppChanged, this, &GeneralSettingsView::showAppChoices);
}

// Left out while there is no previous application with a name.
void GeneralSettingsView::showAppChoices()
{
    const std::optional<RunningApplication> &app = m_model.previousApp();
    // Both the application and its name are optional, so each is tested before it is read; an
    // empty name counts as none.
    const bool named = app && app->localizedName && !app->localizedName->isEmpty();
    // Set before the early return, so the section is hidden when the name goes away and the old
    // texts are not left on show.
    m_appSection->setVisible(m_showMore && named);
    if (!named)
        return;
    const QString name = *app->localizedName;
    // Qt takes a single ampersand in a button's text as the mark of a shortcut letter, so a name
    // such as "R&D" would lose it. The footer gets the name unchanged.
    m_saveAppChoices->setText(Brand::literalAmpersands(u"always write like this in "_s + name));
    m_forgetAppChoices->setText(Brand::literalAmpersands(u"stop doing that in "_s + name));
    m_saveAppChoices->updateGeometry();
    m_forgetAppChoices->updateGeometry();
    m_appFooter->setText(u"remembers the dictation mode, style, format, editing, capitals, "
                         u"punctuation and language for "_s +
                         name +
                         u". its active route appears beside dictation and in the pill. "
                         u"stays on this computer."_s);
}

void GeneralSettingsView::buildPill(QVBoxLayout *page)
{
    auto *section = new FormSection(u"the pill"_s, this);
    m_placementPicker = new BrandComboBox(section);
    m_placementPicker->setObjectName(u"mac.settings.placement"_s);
    // The item data are the very strings kept in the defaults, and "notch" is also the fallback in
    // loadStoredChoices, so a renamed value has to change in both places.
    m_placementPicker->addItem(u"at the top of the screen"_s, u"notch"_s);
    m_placementPicker->addItem(u"at the bottom of the screen"_s, u"bottom"_s);
    connect(m_placementPicker, &QComboBox::activated, this,
            [this](int index) { savePlacement(m_placementPicker->itemData(index).toString()); });
    section->rows()->addWidget(GeneralRows::labelledRow(
        SettingsKit::label(u"where it sits"_s, TypeScale::font(TypeScale::body),
                           SettingsKit::Tone::ink),
        m_placementPicker, section));

    m_idlePillSwitch = new Switch(section);
    m_idlePillSwitch->setObjectName(u"mac.settings.idlePill"_s);
    connect(m_idlePillSwitch, &QAbstractButton::clicked, this, &GeneralSettingsView::saveIdlePill);
    section->rows()->addWidget(GeneralRows::labelledRow(
        GeneralRows::settingLabel(u"keep it there"_s, u"point at it to start dictating."_s),
        m_idlePillSwitch, section));

    m_soundsSwitch = new Switch(section);
    m_soundsSwitch->setObjectName(u"mac.settings.sounds"_s);
    // Sounds come from the model and are not part of loadStoredChoices, so the switch is set once
    // here and then follows soundsChanged.
    m_soundsSwitch->setChecked(m_model.sounds());
    connect(m_soundsSwitch, &QAbstractButton::clicked, &m_model, &AppModel::setSounds);
    connect(&m_model, &AppModel::soundsChanged, this,
            [this] { m_soundsSwitch->setChecked(m_model.sounds()); });
    section->rows()->addWidget(GeneralRows::labelledRow(
        GeneralRows::settingLabel(u"sounds"_s,
                                  u"subtle cues for listening, stopping, text ready and errors."_s),
        m_soundsSwitch, section));
    page->addWidget(section);
    m_moreSections.append(section);
}

// Serves both the picker and loadStoredChoices. The notification goes out last, as a listener that
// reads the defaults at once has to find the new value there.
void GeneralSettingsView::savePlacement(const QString &placement)
{
    m_placement = placement;
    m_model.defaults().setValue(QString(placementKey), placement);
    showPillChoices();
    postPillPreferences();
}

void GeneralSettingsView::saveIdlePill(bool idle)
{
    m_idlePill = idle;
    m_model.defaults().setValue(QString(idlePillKey), idle);
    showPillChoices();
    postPillPreferences();
}

void GeneralSettingsView::showPillChoices()
{
    // A stored placement that matches no item gives -1, which shows an empty picker and leaves the
    // stored value alone.
    const int index = m_placementPicker->findData(m_placement);
    m_placementPicker->setCurrentIndex(index);
    m_idlePillSwitch->setChecked(m_idlePill);
}

void GeneralSettingsView::postPillPreferences()
{
    NotificationCenter::defaultCenter().post(QString(pillPreferencesNotification));
}

void GeneralSettingsView::captureStateChanged()
{
    // Any state other than idle ends the test, so it does not listen alongside a dictation. The
    // refresh after it disables the test button, and enables it again on the return to idle; the
    // test itself is not resumed.
    if (m_model.captureState() != AppModel::CaptureState::idle)
        m_microphone->stop();
    showMicrophoneTest();
}

} // namespace talmora
