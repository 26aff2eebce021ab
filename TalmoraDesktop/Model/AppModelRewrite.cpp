// AI readiness and the functions every request carries: its validity check and the service
// rewrite; and the rewrite the meeting session writes notes with.
#include "Model/AppModel.h"

#include "Shared/SharedStore.h"
#include "Writing/DraftPipeline.h"
#include "Writing/PromptBuilder.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using RewriteResult = std::expected<QString, TransformFailure>;

// Client and request are taken by value so that they live in the coroutine frame until the reply
// arrives; references into the calling lambda could dangle during the wait.
QCoro::Task<RewriteResult> sendRewrite(TransformClient client, TransformRequest request)
{
    co_return co_await client.transform(std::move(request));
}

// What the notes rewrite captured: the model, the permissions and the account it was made
// for.
struct NotesContext
{
    // Turns null when the model is destroyed, which stillApplies tests before it reads anything
    // else.
    QPointer<AppModel> model;
    int permissionEpoch = 0;
    std::optional<QString> token;
    AccountContext account;

    bool stillApplies() const
    {
        return model && model->permissionEpoch() == permissionEpoch &&
               tokenOf(model->session()) == token &&
               model->store()->accountData().currentContext() == account &&
               !model->meetingNotesProblem();
    }
};

QCoro::Task<RewriteResult> writeNotes(NotesContext context, TransformClient client,
                                      TransformRequest request, std::stop_token stop)
{
    // The function from meetingNotesClient can be called long after it was made, so the context is
    // compared before any text is sent.
    if (!context.stillApplies())
        co_return std::unexpected(CancellationError{});
    RewriteResult reply = co_await client.transform(std::move(request), stop);
    // A failure is passed on as it came, without a second look at the context: there is no
    // finished text to withhold.
    if (!reply)
        co_return reply;
    // An account switch or a consent change during the request drops the finished text.
    if (!context.stillApplies())
        co_return std::unexpected(CancellationError{});
    co_return reply;
}

} // namespace

// Despite its name, it returns the built instructions on success. None means that a problem was
// found and has already been reported, so callers just stop.
std::optional<QString> AppModel::aiReadinessProblem(InstructionForm form)
{
    if (const std::optional<QString> problem = readinessText(accountReadiness())) {
        reportProblem(*problem);
        return std::nullopt;
    }

    const WritingMode tone = m_store->mode(m_styleID);
    const OutputShape format = m_store->shape(m_shapeID);
    // The format-choices form returns here, before the length limit below, which is applied to
    // dictation instructions only.
    if (form == InstructionForm::formatChoices)
        return PromptBuilder::formatChoices(tone, m_spokenLanguage, m_targetLanguage, format,
                                            m_polish, m_casing, m_punctuation);
    QString instructions = PromptBuilder::dictation(tone, m_spokenLanguage, m_targetLanguage,
                                                    format, m_polish, m_casing, m_punctuation);
    // Instructions of exactly the maximum length still pass; one UTF-16 unit more is refused.
    if (instructions.size() > DraftPipeline::maxInstructionsLength) {
        reportProblem(talmora::message(DraftFailure::instructionsTooLong));
        return std::nullopt;
    }
    return instructions;
}

// Takes the present epoch, token and account as one snapshot. requestStillValid later compares the
// live model with it, so raising the epoch once invalidates every snapshot made before.
AppModel::ValidityContext AppModel::validityContext(const std::optional<QString> &instructions,
                                                    bool onlineSpeech, OperationKind kind)
{
    return ValidityContext{this,
                           m_permissionEpoch,
                           tokenOf(m_session),
                           m_store->accountData().currentContext(),
                           instructions,
                           onlineSpeech,
                           kind};
}

// Works from the snapshot alone, so it can be called after the model is gone and then answers
// false. The identity tests apply to every request; the consent tests after them depend on what
// the request uses.
bool AppModel::requestStillValid(const ValidityContext &context)
{
    const AppModel *model = context.model.data();
    if (!model || model->m_permissionEpoch != context.permissionEpoch)
        return false;
    // A session that appeared, went or changed its token fails alike.
    if (tokenOf(model->m_session) != context.token)
        return false;
    if (model->m_store->accountData().currentContext() != context.account)
        return false;
    // Sharing needs both the model's flag and the store's; withdrawing either one is enough to
    // fail the tests that use it.
    const bool sharing = model->m_consent && model->m_store->hasAISharingConsent();
    // What counts is whether instructions are present, not what they say: an empty string still
    // demands sharing and an active account. A dictation with no instructions and no online speech
    // passes both consent tests, whereas online speech alone needs the cloud-audio consent and
    // sharing.
    if (context.instructions &&
        !(sharing && model->m_session && model->m_session->status == AccountStatus::active))
        return false;
    if (context.onlineSpeech && !(model->m_cloudAudioConsent && sharing))
        return false;
    if (context.kind == OperationKind::screenshotReply)
        return model->m_store->hasScreenshotConsent();
    return true;
}

std::function<bool()> AppModel::requestValidity(const std::optional<QString> &instructions,
                                                bool onlineSpeech, OperationKind kind)
{
    // The snapshot is fixed now, but each call reads the model's state afresh, so the answer can
    // change from true to false while a request runs. The lambda holds no bare pointer to the
    // model and may outlive it.
    return [context = validityContext(instructions, onlineSpeech, kind)] {
        return requestStillValid(context);
    };
}

OperationRequest::Transform AppModel::serviceTransform(const std::optional<QByteArray> &jpeg,
                                                       OperationKind kind)
{
    std::optional<TransformClient> client = transformClient();
    // The empty function tells the receiver that no rewrite is available, so it has to be tested
    // before a call.
    if (!client)
        return {};
    return [client = std::move(*client), jpeg, kind](QString text, QString instructions,
                                                     std::optional<QString> context) {
        // The client is copied for each call, not moved out of the lambda, so the same function
        // can be called again.
        return sendRewrite(client, TransformRequest{std::move(text), std::move(instructions),
                                                    std::move(context), jpeg,
                                                    kind == OperationKind::screenshotReply});
    };
}

// No text means that notes may be written; stillApplies relies on this too, so a readiness lost
// during a request also drops its reply. Only the two cases below have wording of their own for
// notes.
std::optional<QString> AppModel::meetingNotesProblem() const
{
    switch (const RewriteReadiness readiness = accountReadiness()) {
    case RewriteReadiness::signedOut:
        return u"sign in to have notes written from it."_s;
    case RewriteReadiness::noConsent:
        return u"allow sharing with OpenAI to have notes written from it."_s;
    default:
        return readinessText(readiness);
    }
}

std::expected<AppModel::NotesRewrite, CaptureError> AppModel::meetingNotesClient()
{
    if (const std::optional<QString> problem = meetingNotesProblem())
        return std::unexpected(CaptureError{*problem});
    std::optional<TransformClient> client = transformClient();
    if (!client)
        return std::unexpected(CaptureError{u"sign in to have notes written from it."_s});
    // Captured when the function is made, not when it is called. If the epoch goes from 4 to 5 in
    // between, each later call ends in a CancellationError without sending anything.
    const NotesContext context{this, m_permissionEpoch, tokenOf(m_session),
                               m_store->accountData().currentContext()};
    return [context, client = std::move(*client)](QString text, QString instructions,
                                                  std::optional<QString> nearby,
                                                  std::stop_token stop) {
        return writeNotes(context, client,
                          TransformRequest{std::move(text), std::move(instructions),
                                           std::move(nearby), std::nullopt, false},
                          std::move(stop));
    };
}

} // namespace talmora
