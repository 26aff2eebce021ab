// Starting a screenshot reply: the checks, the reply instructions, and the rewrite that sends
// the screenshot with them.
#include "Model/MacModel.h"

#include "Shared/SharedStore.h"
#include "Writing/PromptBuilder.h"
#include "Writing/Prompts.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Turns a held screenshot and an optional gist into a reply: the checks run first, then a request
// is filled from the model's current choices and handed to the operations, carrying a transform
// that leads to the coroutine here. The coroutine builds the service request, marks it as a
// screenshot and sends it. Its parameters are taken by value because they must live across the
// co_await suspensions, when the caller's own objects may be gone.
QCoro::Task<std::expected<QString, TransformFailure>>
draftReply(MacScreenshotReplyRequest::Builder build, MacScreenshotReplyRequest::Input input,
           TransformClient client)
{
    TransformRequest request = co_await build(std::move(input));
    request.screenshot = true;
    co_return co_await client.transform(std::move(request));
}

} // namespace

void MacModel::generateScreenshotReply(ReplyIntent intent, const QString &gist)
{
    // Four different obstacles share one notice: other work under way, no screenshot, a draft that
    // may not be replaced, or no service client.
    if (!operationsAtRest() || !m_screenshotData || !canReplaceDraft() || !serviceClient()) {
        reportProblem(QString(screenshotReplyNoticeText));
        return;
    }
    if (!m_store->hasScreenshotConsent()) {
        reportProblem(u"allow AI sharing and screenshot replies before generating."_s);
        return;
    }
    // Only its checks: the reply has instructions of its own.
    if (!aiReadinessProblem(InstructionForm::dictation))
        return;

    const QString instructions = PromptBuilder::screenshotReply(
        intent, m_store->mode(m_styleID), m_spokenLanguage, m_targetLanguage,
        m_store->shape(m_shapeID), m_polish, m_casing, m_punctuation);
    // An empty gist becomes nullopt, so the message and the rewrite both see it as absent rather
    // than as blank text.
    const std::optional<QString> wanted =
        gist.isEmpty() ? std::nullopt : std::optional<QString>(gist);
    MacOperationRequest request;
    request.kind = MacOperationKind::screenshotReply;
    request.source = Prompts::replyMessage(wanted, intent, std::nullopt);
    request.instructions = instructions;
    request.target = m_target;
    request.targetProblem = m_insertionProblem;
    request.external = true;
    request.automaticallyInsert = false;
    request.entries = m_entries;
    request.snippets = m_snippets;
    request.writing = currentSnapshot();
    // Built while m_screenshotData still holds the image, since it is dereferenced here and
    // cleared below. The transform keeps its own copy, so clearing the model's screenshot does not
    // affect the request.
    request.transform = screenshotRewrite(*m_screenshotData, intent, wanted);
    request.isValid = requestValidity(instructions, false, MacOperationKind::screenshotReply);

    setShowingScreenshot(false);
    setScreenshotData(std::nullopt);
    if (m_environment.operations)
        m_environment.operations->startProcessing(std::move(request));
}

MacOperationRequest::Transform MacModel::screenshotRewrite(const QByteArray &image,
                                                           ReplyIntent intent,
                                                           const std::optional<QString> &gist)
{
    std::optional<TransformClient> client = transformClient();
    if (!client || !m_environment.screenshotReplyRequest)
        return {};
    // Captures are by value, so the spoken language is the one in force now, even if it is changed
    // before the transform runs. The first argument, the source text, is ignored: gist and intent
    // go in directly.
    return [build = m_environment.screenshotReplyRequest, client = std::move(*client), image,
            intent, gist, language = m_spokenLanguage](QString, QString instructions,
                                                       std::optional<QString> context) {
        return draftReply(build,
                          MacScreenshotReplyRequest::Input{image, intent, gist, language, true,
                                                           std::move(instructions),
                                                           std::move(context)},
                          client);
    };
}

} // namespace talmora
