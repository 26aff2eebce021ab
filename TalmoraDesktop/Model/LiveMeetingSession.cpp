/*
 * Connects a meeting session to the running application. environment fills a set of callbacks that
 * look the model up through a guarded pointer whenever they are called and fall back to a plain
 * answer once it is gone. make builds the session from that set, and notesTransform turns the
 * model's rewrite into the form and error type the meeting notes expect.
 */
#include "Model/LiveMeetingSession.h"

#include "Meeting/MeetingRecorder.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"
#include "Sync/AccountSync.h"
#include "Workspace.h"
#include "Writing/VoiceRecovery.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The model's notes rewrite, with its failures as the notes writer reads them: a request
// that no longer applies is a cancellation, anything else the sentence the user sees.
MeetingSession::Transform notesTransform(AppModel::NotesRewrite rewrite)
{
    return
        [rewrite = std::move(rewrite)](
            QString text, QString instructions, std::optional<QString> context,
            std::stop_token stop) -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
            const std::expected<QString, TransformFailure> reply = co_await rewrite(
                std::move(text), std::move(instructions), std::move(context), std::move(stop));
            if (reply)
                co_return *reply;
            // A cancellation travels as the flag with an empty text; VoiceRecovery is asked for a
            // sentence only for the other failures.
            const bool cancelled = std::holds_alternative<CancellationError>(reply.error());
            co_return std::unexpected(MeetingNotes::WriteError{
                cancelled, cancelled ? QString() : VoiceRecovery::describe(reply.error())});
        };
}

} // namespace

MeetingSession::Environment LiveMeetingSession::environment(AppModel &model)
{
    // The callbacks copy this guarded pointer, which turns null when the model is destroyed, so
    // each of them tests it before use.
    const QPointer<AppModel> owner(&model);
    MeetingSession::Environment live;
    // This address is taken once, here, and does not go through the guard, so the account data has
    // to outlive the use the session makes of it.
    live.accountData = &model.store()->accountData();
    live.language = [owner] { return owner ? owner->spokenLanguage() : SpokenLanguage::english(); };
    live.microphone = [owner]() -> std::expected<std::optional<QByteArray>, QString> {
        // A model that is gone gives a success holding no source, not an error; the error side is
        // left for what microphoneSource reports.
        if (!owner)
            return std::nullopt;
        return owner->microphoneSource();
    };
    // The desktop asks no permission for the microphone.
    live.microphoneAccess = []() -> QCoro::Task<bool> { co_return true; };
    live.makeRecorder = [](MeetingRecording::UpdateHandler onUpdate,
                           MeetingRecording::EndHandler onEnded) {
        return std::shared_ptr<MeetingRecording>(MeetingRecorder::make(
            MeetingRecorder::Environment::live(), std::move(onUpdate), std::move(onEnded)));
    };
    // The notes client is requested at each call rather than when the environment is built, so the
    // answer follows the model's state at that moment. A refusal comes back as its description.
    live.makeTransform = [owner]() -> std::expected<MeetingSession::Transform, QString> {
        if (!owner)
            return std::unexpected(u"sign in to have notes written from it."_s);
        auto rewrite = owner->meetingNotesClient();
        if (!rewrite)
            return std::unexpected(rewrite.error().description());
        return notesTransform(std::move(*rewrite));
    };
    live.requestSync = [owner] {
        // The sync object is tested as well as the model, since the model may have none; the
        // request is then dropped silently.
        if (owner && owner->sync())
            owner->sync()->syncNow();
    };
    live.confirm = [owner](const QString &text) {
        if (owner)
            owner->showPassingMessage(text);
    };
    live.now = [] { return QDateTime::currentDateTime(); };
    live.workspace = &Workspace::shared();
    return live;
}

std::unique_ptr<MeetingSession> LiveMeetingSession::make(AppModel &model)
{
    return std::make_unique<MeetingSession>(environment(model));
}

} // namespace talmora
