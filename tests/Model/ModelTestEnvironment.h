#pragma once

#include "Model/AppModel.h"
#include "Model/AppModelKeys.h"
#include "Model/OperationResult.h"
#include "Service/AuthSession.h"

#include "Defaults.h"
#include "Keychain.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeSounds.h"
#include "support/ServiceTestEnvironment.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace talmora::test {

// How long a test waits for the model's coroutines before it gives up.
inline constexpr std::chrono::seconds kWatchdog{20};

// The operation controller as the model sees it: a phase the test sets, the cancels it
// receives, and, like the real controller, a cancel that is not quiet hands the words heard
// so far back to the model as a result.
class FakeOperations : public Operations
{
public:
    Phase phase() const override { return m_phase; }
    bool runsDictation() const override { return m_phase != Phase::atRest && dictation; }
    void cancel(bool quiet) override
    {
        ++(quiet ? quietCancels : cancels);
        const bool running = m_phase != Phase::atRest;
        m_phase = Phase::atRest;
        if (!quiet && running && !words.isEmpty() && model) {
            Operations::Result result;
            result.id = QUuid::createUuid();
            result.kind = QStringLiteral("dictation");
            result.raw = words;
            result.text = words;
            result.message = QStringLiteral(
                "cancelled. your words are saved. check the app if they were already going in.");
            result.modeID = QStringLiteral("clean");
            result.createdAt = QDateTime::currentDateTimeUtc();
            model->handleResult(result);
        }
    }
    std::optional<Result> currentResult() const override { return result; }
    void setHandlers(Handlers given) override { handlers = std::move(given); }

    std::optional<QUuid> startListening(OperationRequest request,
                                        std::shared_ptr<SpeechSource>) override
    {
        if (onStart)
            onStart();
        listened.append(request);
        return begin(std::move(request), Phase::preparing);
    }
    std::optional<QUuid> startProcessing(OperationRequest request) override
    {
        processed.append(request);
        return begin(std::move(request), Phase::processing);
    }
    void stopListening() override { ++stops; }
    void insertAgain(const QUuid &id) override { insertedAgain.append(id); }
    QUuid operationID() const override { return m_id; }
    const std::optional<OperationRequest> &operationRequest() const override { return m_request; }
    const std::optional<OperationResult> &operationResult() const override { return finished; }

    void setPhase(Phase phase) { m_phase = phase; }
    // Another operation took over.
    void renewID() { m_id = QUuid::createUuid(); }

    AppModel *model = nullptr;
    bool dictation = true;
    // The words of the running operation.
    QString words;
    std::optional<Result> result;
    // What the model set as the controller's callbacks.
    Handlers handlers;
    int cancels = 0;
    int quietCancels = 0;
    // The requests handed over, in order; called as a speech operation starts.
    QList<OperationRequest> listened;
    QList<OperationRequest> processed;
    std::function<void()> onStart;
    // The controller's result with its receipt.
    std::optional<OperationResult> finished;
    QList<QUuid> insertedAgain;
    int stops = 0;

private:
    std::optional<QUuid> begin(OperationRequest request, Phase phase)
    {
        m_id = QUuid::createUuid();
        m_request = std::move(request);
        m_phase = phase;
        return m_id;
    }

    Phase m_phase = Phase::atRest;
    QUuid m_id = QUuid::createUuid();
    std::optional<OperationRequest> m_request;
};

// Everything a model test stands on: fake folders, notify centre and keychain, a local
// service as the product's service, a fake controller and a frontmost application.
class ModelTestEnvironment : protected ServiceTestEnvironment
{
public:
    ModelTestEnvironment() { Keychain::install(&keychain); }
    ~ModelTestEnvironment() { Keychain::install(nullptr); }

protected:
    static constexpr qint64 ownProcess = 100;

    // The views look at the model's changes on the event loop's next turn.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // The local suite as the model opens it, before or after the model exists.
    std::shared_ptr<Defaults> localDefaults() const { return Defaults::open(QString(localSuite)); }

    AppModel::Environment environment()
    {
        AppModel::Environment environment;
        environment.serviceURL = service.url();
        environment.session = &session;
        environment.operations = &operations;
        environment.meeting = meeting;
        environment.processID = ownProcess;
        environment.frontmostApplication = [this] { return frontmost; };
        environment.inputDevices = [this] { return devices; };
        environment.sounds = &sounds;
        return environment;
    }

    AppModel &makeModel()
    {
        model = std::make_unique<AppModel>(environment());
        operations.model = model.get();
        return *model;
    }

    static AuthSession account(const QString &userID, const QString &token)
    {
        return AuthSession(userID, token, userID + QStringLiteral("@example.com"),
                           AccountStatus::active, false);
    }

    // Signed in as an active u-1 with AI sharing allowed.
    void signIn()
    {
        model->setSession(account(QStringLiteral("u-1"), QStringLiteral("tok-1")));
        model->setConsent(true);
        settle();
    }

    // The app in front has saved writing choices of its own.
    void saveChoicesForNotes()
    {
        frontmost =
            RunningApplication{42, QStringLiteral("org.example.notes"), QStringLiteral("Notes")};
        model->saveWritingChoicesForApp();
        settle();
    }

    static QJsonObject meJson(const QString &userID)
    {
        return {{QStringLiteral("userId"), userID},
                {QStringLiteral("email"), userID + QStringLiteral("@example.com")},
                {QStringLiteral("name"), QStringLiteral("Ada")},
                {QStringLiteral("role"), QStringLiteral("member")},
                {QStringLiteral("status"), QStringLiteral("active")},
                {QStringLiteral("appleLinked"), false}};
    }

    // Answers the e-mail sign-in with the token and the account record of the user.
    void scriptSignIn(const QString &userID, const QByteArray &token,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        ScriptedReply reply = ScriptedReply::json(200, {{QStringLiteral("user"), QJsonObject()}});
        reply.headers.append({QByteArray("set-auth-token"), token});
        reply.delay = delay;
        service.script("POST", QStringLiteral("/api/auth/sign-in/email"), reply);
        service.script("GET", QStringLiteral("/v1/me"), ScriptedReply::json(200, meJson(userID)));
    }

    int requestsTo(const QByteArray &method, const QString &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : service.requests())
            count += request.method == method && request.path == path;
        return count;
    }

    FakeKeychain keychain;
    FakeOperations operations;
    std::optional<RunningApplication> frontmost;
    // None: no meeting session.
    AppModelMeeting *meeting = nullptr;
    QList<AppModel::InputDevice> devices;
    // The cue sounds, in memory.
    FakeSounds sounds;
    std::unique_ptr<AppModel> model;
};

} // namespace talmora::test
