#pragma once

#include "FakeDestination.h"
#include "ModelTestEnvironment.h"

#include "Shared/SharedStore.h"

#include <gtest/gtest.h>

namespace talmora::test {

// A model whose starters capture the test's field (or fail with the test's text) and make
// fake speech sources; the requests land in the fake controller.
class StarterFixture : public testing::Test, protected ModelTestEnvironment
{
protected:
    static constexpr QLatin1StringView captureProblem{"no text field is focused in Editor."};

    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        frontmost = RunningApplication{4242, QStringLiteral("org.example.Editor"),
                                       QStringLiteral("Editor")};
    }

    AppModel &starterModel()
    {
        AppModel::Environment given = environment();
        given.captureField =
            [this](const std::optional<RunningApplication> &app) -> AppModel::CapturedField {
            capturedFrom.append(app);
            if (field)
                return field;
            return std::unexpected(QString(captureProblem));
        };
        given.makeSpeech = [this](const AppModel::SpeechSettings &settings) {
            // The fake controller never starts it.
            speechSettings = settings;
            return std::shared_ptr<SpeechSource>();
        };
        // Stands for the core's reply request builder, with the image always attached.
        if (!coreReplyRequest)
            given.screenshotReplyRequest =
                [this](ScreenshotReplyRequest::Input input) -> QCoro::Task<TransformRequest> {
                replyInputs.append(input);
                co_return TransformRequest{QStringLiteral("reply to the chat"), input.instructions,
                                           input.context, input.image, true};
            };
        if (wiredOperations)
            given.operations = wiredOperations;
        model = std::make_unique<AppModel>(given);
        operations.model = model.get();
        return *model;
    }

    // Signed in as an active u-1 with AI sharing allowed.
    AppModel &readyModel()
    {
        AppModel &ready = starterModel();
        ready.setSession(account(QStringLiteral("u-1"), QStringLiteral("tok-1")));
        ready.setConsent(true);
        return ready;
    }

    void bringThisAppToFront()
    {
        frontmost = RunningApplication{ownProcess, QStringLiteral("com.kelvanor.talmora.mac"),
                                       QStringLiteral("talmora")};
    }

    std::shared_ptr<FakeDestination> field;
    QList<std::optional<RunningApplication>> capturedFrom;
    std::optional<AppModel::SpeechSettings> speechSettings;
    QList<ScreenshotReplyRequest::Input> replyInputs;
    // Set: the model's operations instead of the fake controller; it must outlive the model.
    Operations *wiredOperations = nullptr;
    // Set: no reply request builder, so the model uses the core's, as the program does.
    bool coreReplyRequest = false;
};

} // namespace talmora::test
