// Signing out around an unsaved meeting, preparing for the application's end, and the
// build-flavour flag.
#include "Model/AppModel.h"

#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "Shared/SharedStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

void AppModel::signOut()
{
    if (m_deleting || m_signingOut)
        return;
    if (m_environment.meeting && m_environment.meeting->hasUnsavedWork()) {
        setAccountProblem(QString(saveMeetingFirstText));
        return;
    }
    finishSignOut(false);
}

QCoro::Task<> AppModel::discardMeetingAndSignOut()
{
    QPointer<AppModel> self(this);
    if (m_deleting || m_signingOut)
        co_return;
    const AccountContext context = m_store->accountData().currentContext();
    const std::optional<QString> token = tokenOf(m_session);
    setSigningOut(true);
    AppModelMeeting *meeting = m_environment.meeting;
    const bool saved = meeting ? co_await meeting->saveForExit() : true;
    if (!self)
        co_return;
    // Another account came in meanwhile: it is not the one to sign out.
    if (m_store->accountData().currentContext() != context || tokenOf(m_session) != token) {
        setSigningOut(false);
        co_return;
    }
    if (saved) {
        finishSignOut(false);
    } else {
        setAccountProblem(
            (meeting ? meeting->problem() : std::nullopt).value_or(QString(meetingKeptText)));
    }
    setSigningOut(false);
}

void AppModel::prepareForTermination()
{
    if (m_environment.meeting)
        m_environment.meeting->close();
    cancelOperation(false);
    setBusy(false);
    // Every request captured so far is invalid from here on.
    ++m_permissionEpoch;
    cancelOperation(true);
    setScreenshotData(std::nullopt);
    setShowingScreenshot(false);
    setShowingTransform(false);
}

bool AppModel::isLocalBuild()
{
    const QCoreApplication *application = QCoreApplication::instance();
    const QVariant value =
        application ? application->property(localBuildProperty.data()) : QVariant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace talmora
