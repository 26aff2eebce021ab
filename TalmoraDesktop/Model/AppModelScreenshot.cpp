// Starting a screenshot reply: the checks, the reply instructions, and the rewrite that sends
// the screenshot with them.
#include "Model/AppModel.h"

#include "Model/AppModelTexts.h"
#include "Shared/SharedStore.h"
#include "Writing/PromptBuilder.h"
#include "Writing/ScreenshotReplyDraft.h"
#include "WritingChoices/Prompts.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The core's request: the conversation as text when it can be read here, else the image.
QCoro::Task<TransformRequest> coreReplyRequest(ScreenshotReplyRequest::Input input)
{
    return ScreenshotReplyDraft::request(
        std::move(input.image), input.intent, std::move(input.gist), std::move(input.language),
        input.skipReading, std::move(input.instructions), std::move(input.context));
}

QCoro::Task<std::expected<QString, TransformFailure>>
draftReply(ScreenshotReplyRequest::Builder build, ScreenshotReplyRequest::Input input,
           TransformClient client)
{
    // Both tasks named before their waits: GCC 12 destroys temporaries of a co_await operand
    // twice.
    QCoro::Task<TransformRequest> building = build(std::move(input));
    TransformRequest request = co_await std::move(building);
    request.screenshot = true;
    QCoro::Task<std::expected<QString, TransformFailure>> sending =
        client.transform(std::move(request));
    co_return co_await std::move(sending);
}

} // namespace

void AppModel::generateScreenshotReply(ReplyIntent intent, const QString &gist)
{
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
    const std::optional<QString> wanted =
        gist.isEmpty() ? std::nullopt : std::optional<QString>(gist);
    // The reply goes to the draft: no field of earlier work, its capture problem or the text
    // around its caret belongs to it.
    OperationRequest request =
        fieldRequest(OperationKind::screenshotReply,
                     Prompts::replyMessage(wanted, intent, std::nullopt), nullptr, true, false);
    request.targetProblem.reset();
    request.instructions = instructions;
    request.transform = screenshotRewrite(*m_screenshotData, intent, wanted);
    request.isValid = requestValidity(instructions, false, OperationKind::screenshotReply);

    setShowingScreenshot(false);
    setScreenshotData(std::nullopt);
    if (m_environment.operations)
        m_environment.operations->startProcessing(std::move(request));
}

void AppModel::switchScreenshotConsent(bool allowed)
{
    // The switch is about the picture: a dictation or a rewrite running beside the page stays
    // as it is, and so do the permissions every request checks.
    Operations *operations = m_environment.operations;
    if (operations && !operations->isAtRest() && operations->operationRequest() &&
        operations->operationRequest()->kind == OperationKind::screenshotReply)
        cancelOperation(true);
    m_store->setScreenshotConsent(allowed);
    if (!allowed)
        setScreenshotData(std::nullopt);
    Q_EMIT changed();
}

OperationRequest::Transform AppModel::screenshotRewrite(const QByteArray &image, ReplyIntent intent,
                                                        const std::optional<QString> &gist)
{
    std::optional<TransformClient> client = transformClient();
    if (!client)
        return {};
    ScreenshotReplyRequest::Builder build = m_environment.screenshotReplyRequest
                                                ? m_environment.screenshotReplyRequest
                                                : coreReplyRequest;
    return [build = std::move(build), client = std::move(*client), image, intent, gist,
            language = m_spokenLanguage](QString, QString instructions,
                                         std::optional<QString> context) {
        return draftReply(build,
                          ScreenshotReplyRequest::Input{image, intent, gist, language, true,
                                                        std::move(instructions),
                                                        std::move(context)},
                          client);
    };
}

} // namespace talmora
