/*
 * Fills the pill's environment with what the desktop itself offers and carries out two requests of
 * the cards: copying a result and acting on an error's recovery. live() sets the screens, the
 * pointer and the sound settings; the other members keep their empty defaults until the caller
 * sets them. Both actions test a callback before calling it and report back through the phase or
 * the copied id.
 */
#include "Pill/PillController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(pillLog, "com.kelvanor.talmora.pill")

namespace {

// The desktops' own sound settings, the nearest thing to a microphone privacy pane.
void launchSoundSettings()
{
    // Tried from top to bottom: a program that is missing or fails to start passes the turn to the
    // next, and the first one started ends the search.
    const struct
    {
        QString program;
        QStringList arguments;
    } candidates[] = {
        {u"gnome-control-center"_s, {u"sound"_s}},
        {u"systemsettings"_s, {u"kcm_pulseaudio"_s}},
        {u"pavucontrol"_s, {u"--tab=4"_s}},
    };
    for (const auto &[program, arguments] : candidates) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty() && QProcess::startDetached(path, arguments))
            return;
    }
    qCInfo(pillLog) << "no sound settings program found";
}

} // namespace

PillController::Environment PillController::Environment::live()
{
    Environment environment;
    environment.screens = [] {
        QList<PillScreen> screens;
        const QScreen *primary = QGuiApplication::primaryScreen();
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append({screen->geometry(), screen->availableGeometry(), screen == primary});
        return screens;
    };
    environment.pointer = [] { return QCursor::pos(); };
    environment.openSoundSettings = launchSoundSettings;
    return environment;
}

void PillController::copyResult(const QUuid &id)
{
    // A missing callback counts as a failed copy.
    const bool copied = m_environment.copyResult && m_environment.copyResult(id);
    if (!copied) {
        setPhase(Phase::error(m_model.message().value_or(QString(copyFailedText))));
        scheduleDismiss(copyFailureDismissal);
        return;
    }
    // Stops the pending timeout from closing the card during the copied feedback; a second copy
    // restarts the 1600 ms in full.
    m_dismissTimer.stop();
    setCopied(id);
    m_copiedTimer.start(copiedFeedback);
}

void PillController::openPrivacySettings(PillRecoveryAction action)
{
    switch (action) {
    case PillRecoveryAction::microphoneSettings:
        if (m_environment.openSoundSettings)
            m_environment.openSoundSettings();
        break;
    // Speech and accessibility need no system permission here; their switches are the
    // application's own settings.
    case PillRecoveryAction::speechSettings:
    case PillRecoveryAction::accessibility:
    case PillRecoveryAction::settings:
        m_model.showGeneralSettings();
        break;
    // Returns instead of breaking, so that the idle phase set below does not replace a phase the
    // toggle brought about.
    case PillRecoveryAction::tryAgain:
        if (m_environment.toggleDictation)
            m_environment.toggleDictation();
        return;
    case PillRecoveryAction::none:
        return;
    }
    setPhase(Phase::idle());
}

} // namespace talmora
