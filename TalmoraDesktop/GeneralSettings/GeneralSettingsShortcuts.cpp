// The general page's shortcut rows and the practice page of its "try it" row.
#include "GeneralSettings/GeneralSettingsView.h"

#include "Brand/Brand.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "Defaults.h"
#include "GeneralSettings/GeneralRows.h"
#include "Model/AppModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// resetShortcuts removes the value under this key instead of writing the default bindings into it.
constexpr QLatin1StringView bindingsKey{"mac.shortcuts"};
constexpr QLatin1StringView gestureVersionKey{"mac.shortcuts.gestureVersion"};

} // namespace

// Gives both the visible row label and the start of the button's accessible name, so a change here
// alters what is shown and what is spoken. The cancel case leaves the switch and shares the last
// return, which also covers a value outside the enumerators.
QString GeneralSettingsView::shortcutTitle(Shortcuts::Action action)
{
    switch (action) {
    case Shortcuts::Action::dictate:
        return u"hold to talk · double-press for hands-free"_s;
    case Shortcuts::Action::hold:
        return u"hold to talk"_s;
    case Shortcuts::Action::transform:
        return u"rewrite selected text"_s;
    case Shortcuts::Action::command:
        return u"hold for a voice command"_s;
    case Shortcuts::Action::insertLast:
        return u"insert again"_s;
    case Shortcuts::Action::cancel:
        break;
    }
    return u"cancel"_s;
}

void GeneralSettingsView::buildShortcuts(QVBoxLayout *page)
{
    auto *section = new FormSection(u"shortcuts"_s, this);
    for (const Shortcuts::Action action : Shortcuts::configurableActions) {
        auto *button = new BrandButton(QString(), BrandButton::Kind::outline, false, section);
        button->setObjectName(u"mac.settings.shortcut."_s + Shortcuts::toRaw(action));
        // The action is captured by value, as the loop variable is gone by the time of a click.
        // The click only starts recording; the button's text follows through recordingChanged.
        connect(button, &QAbstractButton::clicked, this,
                [this, action] { m_shortcuts.setRecording(action); });
        // showShortcuts looks the button up with the same int cast over the same action list. An
        // action without an entry here would give it a null button.
        m_shortcutButtons.insert(int(action), button);
        section->rows()->addWidget(GeneralRows::labelledRow(
            SettingsKit::label(shortcutTitle(action), TypeScale::font(TypeScale::body),
                               SettingsKit::Tone::ink),
            button, section));
    }
    auto *reset = new BrandButton(u"reset shortcuts"_s, BrandButton::Kind::quiet, false, section);
    connect(reset, &QAbstractButton::clicked, this, &GeneralSettingsView::resetShortcuts);
    section->rows()->addWidget(reset, 0, Qt::AlignLeft);
    m_shortcutProblem = GeneralRows::alarmLine(section);
    m_shortcutProblem->setObjectName(u"mac.settings.shortcutProblem"_s);
    section->rows()->addWidget(m_shortcutProblem);
    section->setFooter(u"dictation uses one shortcut: press and hold to talk, or double-tap to "
                       u"start or stop hands-free. click a shortcut to change it; Right Ctrl, or "
                       u"the right-hand modifier you record alone, supports both dictation "
                       u"gestures. Escape leaves the binding as it was."_s);
    page->addWidget(section);
    m_moreSections.append(section);

    for (const auto signal :
         {&Shortcuts::bindingsChanged, &Shortcuts::recordingChanged, &Shortcuts::problemChanged})
        connect(&m_shortcuts, signal, this, &GeneralSettingsView::showShortcuts);
    // The buttons were made with empty text, so the first fill has to come from here and not from
    // a signal.
    showShortcuts();
}

void GeneralSettingsView::showShortcuts()
{
    const Shortcuts::Bindings &bindings = m_shortcuts.bindings();
    for (const Shortcuts::Action action : Shortcuts::configurableActions) {
        QAbstractButton *button = m_shortcutButtons.value(int(action));
        // An empty optional equals no action, so at most one row shows the recording prompt.
        const bool recording = m_shortcuts.recording() == action;
        const auto found = bindings.find(action);
        // Recording is tested first, so an action that already has a binding still shows the
        // prompt while it is being replaced. A missing entry and an entry with an empty character
        // both read as unassigned.
        if (recording)
            button->setText(u"press a shortcut…"_s);
        else if (found == bindings.end() || found->second.character.isEmpty())
            button->setText(u"unassigned"_s);
        else
            button->setText(
                Shortcuts::displayText(found->second.modifiers, found->second.character));
        button->setAccessibleName(recording
                                      ? u"press a shortcut"_s
                                      : shortcutTitle(action) + u", "_s +
                                            m_shortcuts.spokenKeyCaps(action) + u". change"_s);
        button->updateGeometry();
    }
    GeneralRows::showProblem(m_shortcutProblem, m_shortcuts.problem());
}

// Puts the default bindings in place, then drops the stored ones and records the current gesture
// version. The removal follows setBindings, so whatever that call left under the bindings key is
// gone too. Recording and the old problem are cleared before the hot keys are registered, so a
// problem raised by the registration is not wiped.
void GeneralSettingsView::resetShortcuts()
{
    m_shortcuts.reset();
    m_shortcuts.setBindings(Shortcuts::defaultBindings());
    Defaults &defaults = m_shortcuts.defaults();
    defaults.remove(QString(bindingsKey));
    defaults.setValue(QString(gestureVersionKey), qint64(Shortcuts::gestureVersion));
    m_shortcuts.setRecording(std::nullopt);
    m_shortcuts.setProblem(std::nullopt);
    m_shortcuts.registerHotKeys(false);
}

QString GeneralSettingsView::practiceText(const QString &dictateLabel)
{
    // The two line breaks at the end leave an empty line between the instructions and the practice
    // text.
    return u"click below, press and hold "_s + dictateLabel +
           u" to talk, then release to finish.\nor double-tap "_s + dictateLabel +
           u" to start hands-free, then double-tap it again to stop.\n\n"_s;
}

// A new scratch file each time, left for the user: it opens in the desktop's text editor.
std::optional<QString> GeneralSettingsView::openPracticePage()
{
    const QString path = QDir::tempPath() + u"/talmora-practice-"_s +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".txt"_s;
    // QSaveFile puts the content at the path only on commit, so a failed write leaves no
    // half-written page there. The conditions stop at the first failure: when open fails, neither
    // write nor commit runs.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(practiceText(m_shortcuts.label(Shortcuts::Action::dictate)).toUtf8()) < 0 ||
        !file.commit()) {
        m_model.setMessage(QString(practiceProblemText));
        return std::nullopt;
    }
    // The file exists under its final name only after the commit, so opening it has to come last.
    // The returned path tells that the page was written, not that an editor opened it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return path;
}

} // namespace talmora
