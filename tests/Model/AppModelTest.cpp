/*
 * Checks what the model reads and writes when it is made, and how its properties behave
 * afterwards. The start tests put preferences, a session or devices in place first and call
 * makeModel() last, because the model takes them in at that point; they then compare the model's
 * values with what it wrote back. The other tests drive a running model through its setters and
 * operation phases, watching the meter, the messages, the microphone choice and the signals it
 * sends.
 */
#include "Model/AppModel.h"

#include "ModelTestEnvironment.h"

#include "Meter/LevelMeter.h"
#include "Shared/SharedStore.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class ModelStart : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override { ASSERT_TRUE(environmentReady()); }
};

TEST_F(ModelStart, AFirstLaunchWritesThePreferenceKeysAndExplainsNothing)
{
    const std::shared_ptr<Defaults> defaults = localDefaults();
    // Stored beforehand so that its removal can be seen below.
    defaults->setValue(u"mac.microphoneUID"_s, u"usb-old"_s);

    AppModel &model = makeModel();

    EXPECT_EQ(defaults->boolean(u"mac.autoInsert"_s), true);
    EXPECT_EQ(defaults->boolean(u"mac.sounds"_s), true);
    EXPECT_EQ(defaults->integer(u"mac.microphone"_s), 0);
    // A stored microphone of 0 is the system default: no device stays chosen by its UID.
    EXPECT_FALSE(defaults->value(u"mac.microphoneUID"_s));
    EXPECT_EQ(defaults->boolean(u"mac.rewriteExplained"_s), true);
    EXPECT_EQ(defaults->boolean(u"mac.insertionExplained"_s), true);
    // Account settings carry the account in their key. With no session that part is "guest"; for a
    // signed-in user it is the user ID, as in mac.cloudConsent.u-1 further down.
    EXPECT_EQ(defaults->boolean(u"mac.rewriteDictation.guest"_s), true);
    EXPECT_EQ(defaults->boolean(u"mac.cloud.guest"_s), false);
    EXPECT_EQ(defaults->boolean(u"mac.cloudConsent.guest"_s), false);
    // An empty history and a hint not dismissed: nothing to explain, and never again.
    EXPECT_FALSE(model.message());
    EXPECT_TRUE(model.automaticInsertion());
    EXPECT_TRUE(model.sounds());
    EXPECT_FALSE(model.session());
}

// What is stored before the launch, and what both the model and the preferences must hold after
// it.
struct StoredPreferenceCase
{
    const char *name;
    std::optional<Defaults::Value> autoInsert;
    std::optional<Defaults::Value> microphone;
    bool expectedAutoInsert;
    quint32 expectedMicrophone;
    std::optional<QString> expectedUID;
};

// Values that cannot be used fall back to a default and not to an error: the text "no" gives true,
// while -3 and 1 << 40, which does not fit 32 bits, give microphone 0. The UID follows the
// microphone: 7 is present and replaces usb-old with usb-7, 0 removes the UID, and 9 is absent and
// leaves usb-old.
const StoredPreferenceCase kStoredPreferences[] = {
    {"storedValuesAreKept", false, qint64(7), false, 7, u"usb-7"_s},
    {"textIsNotABoolean", u"no"_s, qint64(0), true, 0, std::nullopt},
    {"negativeMicrophoneIsTheDefault", true, qint64(-3), true, 0, std::nullopt},
    {"microphoneBeyondTheIdRangeIsTheDefault", true, qint64(1) << 40, true, 0, std::nullopt},
    // A device that is not present keeps the UID chosen earlier.
    {"absentDeviceKeepsItsUID", true, qint64(9), true, 9, u"usb-old"_s},
};

// The meter rises at once, falls by at most 18 % per level, and rests at 0 with the operation.
TEST_F(ModelStart, TheMeterRisesAtOnceFallsSlowlyAndRestsAtZero)
{
    AppModel &model = makeModel();
    model.operationStateChanged(Operations::Phase::listening);

    model.handleLevel(0.5f);
    EXPECT_FLOAT_EQ(model.meter().level(), 0.5f);
    // 0.1 lies below the lowest level allowed after 0.5, which is 0.5 × 0.82 = 0.41, so the meter
    // stops at 0.41. The 0.9 that follows is higher and is taken whole.
    model.handleLevel(0.1f);
    EXPECT_FLOAT_EQ(model.meter().level(), 0.5f * 0.82f);
    model.handleLevel(0.9f);
    EXPECT_FLOAT_EQ(model.meter().level(), 0.9f);

    // The end of the operation bypasses the slow fall: the meter drops from 0.9 to 0 in one step.
    model.operationStateChanged(Operations::Phase::atRest);
    EXPECT_EQ(model.meter().level(), 0.0f);
}

class StoredPreferences : public ModelStart,
                          public testing::WithParamInterface<StoredPreferenceCase>
{
};

TEST_P(StoredPreferences, AreReadAndWrittenBack)
{
    const StoredPreferenceCase &row = GetParam();
    const std::shared_ptr<Defaults> defaults = localDefaults();
    if (row.autoInsert)
        defaults->setValue(u"mac.autoInsert"_s, *row.autoInsert);
    if (row.microphone)
        defaults->setValue(u"mac.microphone"_s, *row.microphone);
    defaults->setValue(u"mac.microphoneUID"_s, u"usb-old"_s);
    // Has to be set before the model is made, since the UID for a stored microphone is looked up
    // at launch.
    devices = {{7, u"usb-7"_s}, {8, u"usb-8"_s}};

    const AppModel &model = makeModel();

    EXPECT_EQ(model.automaticInsertion(), row.expectedAutoInsert);
    // The value in use is written back, so an unusable stored one is replaced: after the launch
    // "no" has become true.
    EXPECT_EQ(defaults->boolean(u"mac.autoInsert"_s), row.expectedAutoInsert);
    EXPECT_EQ(model.microphoneID(), row.expectedMicrophone);
    EXPECT_EQ(defaults->integer(u"mac.microphone"_s), row.expectedMicrophone);
    EXPECT_EQ(defaults->text(u"mac.microphoneUID"_s), row.expectedUID);
}

INSTANTIATE_TEST_SUITE_P(Model, StoredPreferences, testing::ValuesIn(kStoredPreferences),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModelStart, ALaunchAfterSigningOutIgnoresTheStoredSession)
{
    AuthSessionStore::storeSession(account(u"u-1"_s, u"tok-1"_s));
    // The flag outranks the stored session, which would otherwise be restored as in the next test.
    localDefaults()->setValue(u"account.signedOut"_s, true);

    const AppModel &model = makeModel();

    EXPECT_FALSE(model.session());
}

TEST_F(ModelStart, ALaunchRestoresTheStoredSessionAndItsAccountSettings)
{
    AuthSessionStore::storeSession(account(u"u-1"_s, u"tok-1"_s));
    localDefaults()->setValue(u"mac.cloudConsent.u-1"_s, true);

    const AppModel &model = makeModel();

    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->userId, u"u-1"_s);
    EXPECT_TRUE(model.cloudAudioConsent());
    // The key is made from the service's address and the user ID together, so restoring the
    // session must also switch the store to that pair.
    EXPECT_EQ(model.store()->accountData().currentContext().account,
              AccountDataStore::accountKey(service.url(), u"u-1"_s));
}

TEST_F(ModelStart, AReturningUserWithADismissedHintIsToldWhereRewritingHappens)
{
    // Only someone who has used the program before can have dismissed the hint. A first launch,
    // without it, shows no message.
    localDefaults()->setValue(u"hint.dismissed"_s, true);

    const AppModel &model = makeModel();

    EXPECT_EQ(model.message(),
              u"clean dictation finishes on this computer. choose a tone, format or "
              "translation when you want a rewrite."_s);
}

TEST_F(ModelStart, MicrophoneResolution)
{
    AppModel &model = makeModel();
    using Resolved = std::expected<std::optional<quint32>, QString>;
    // A success that holds no device: the system default is in use. It is not the error case.
    EXPECT_EQ(model.resolveMicrophone(), Resolved(std::nullopt));

    // The device is listed before it is chosen, so that its UID can be stored along with its ID.
    devices = {{4, u"usb-4"_s}};
    model.setMicrophoneID(4);
    EXPECT_EQ(model.resolveMicrophone(), Resolved(4u));

    // The chosen ID and its UID are still stored, so the model can tell that a known device has
    // gone. Once the UID is removed below, the same missing device is reported as unavailable.
    devices.clear();
    EXPECT_EQ(model.resolveMicrophone().error(),
              u"the selected microphone is disconnected. choose an available input in settings."_s);

    localDefaults()->remove(u"mac.microphoneUID"_s);
    EXPECT_EQ(model.resolveMicrophone().error(),
              u"the selected microphone is unavailable. choose an input in settings."_s);
}

TEST_F(ModelStart, APassingMessageNeverReplacesAProblem)
{
    AppModel &model = makeModel();

    model.showPassingMessage(u"copied."_s);
    // One passing message may replace another; only a reported problem holds its place.
    model.showPassingMessage(u"copied again."_s);
    EXPECT_EQ(model.message(), u"copied again."_s);

    model.reportProblem(u"the clipboard has no text."_s);
    model.showPassingMessage(u"copied."_s);
    EXPECT_EQ(model.message(), u"the clipboard has no text."_s);
    ASSERT_TRUE(model.outcome());
    EXPECT_EQ(model.outcome()->kind, AppModel::Outcome::Kind::failed);
}

// Records every signal the model sends, by name, in order.
class ModelSignals
{
public:
    explicit ModelSignals(AppModel &model)
    {
        const QMetaObject &meta = AppModel::staticMetaObject;
        // Starting at methodOffset() leaves out what QObject declares, so its own signals are not
        // counted.
        for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
            const QMetaMethod method = meta.method(index);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // A spy can be neither copied nor moved, hence the pointer. The two lists grow
            // together, so an index means the same signal in both. Recording starts here, and
            // signals sent earlier are not seen.
            m_spies.push_back(std::make_unique<QSignalSpy>(&model, method));
            m_names.push_back(QString::fromLatin1(method.name()));
        }
    }

    // The names follow the order in which the signals are declared, and a signal sent several
    // times adds its name once.
    QStringList sent() const
    {
        QStringList names;
        for (std::size_t index = 0; index < m_spies.size(); ++index) {
            if (!m_spies[index]->isEmpty())
                names.append(m_names[index]);
        }
        return names;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    QStringList m_names;
};

struct SameValueCase
{
    const char *name;
    std::function<void(AppModel &)> write;
};

// Each row writes back the value it has just read, so a setter that announces without comparing
// first fails its row.
const SameValueCase kSameValueWrites[] = {
    {"sounds", [](AppModel &model) { model.setSounds(model.sounds()); }},
    {"automaticInsertion",
     [](AppModel &model) { model.setAutomaticInsertion(model.automaticInsertion()); }},
    {"cleanup", [](AppModel &model) { model.setCleanup(model.cleanup()); }},
    {"hintDismissed", [](AppModel &model) { model.setHintDismissed(model.hintDismissed()); }},
    {"dictationHeld", [](AppModel &model) { model.setDictationHeld(model.dictationHeld()); }},
    {"draft", [](AppModel &model) { model.setDraft(model.draft()); }},
    {"message", [](AppModel &model) { model.setMessage(model.message()); }},
    {"styleID", [](AppModel &model) { model.setStyleID(model.styleID()); }},
    {"showingTransform",
     [](AppModel &model) { model.setShowingTransform(model.showingTransform()); }},
};

class SameValue : public ModelStart, public testing::WithParamInterface<SameValueCase>
{
};

TEST_P(SameValue, WritingTheValueAPropertyHoldsSendsNothing)
{
    AppModel &model = makeModel();
    // The draft and the message get real text, so their rows compare actual values and not just
    // empty ones. Both are set before the recorder is made, which keeps their own signals out of
    // the result.
    model.setDraft(u"a draft"_s);
    model.setMessage(u"copied."_s);
    const ModelSignals sent(model);

    GetParam().write(model);

    EXPECT_EQ(sent.sent(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(ModelStart, SameValue, testing::ValuesIn(kSameValueWrites),
                         [](const testing::TestParamInfo<SameValueCase> &info) {
                             return std::string(info.param.name);
                         });

// A keystroke in the draft editor changes the draft and nothing else: the views that show
// other properties are not asked to look again.
TEST_F(ModelStart, AKeystrokeInTheDraftAnnouncesOnlyTheDraft)
{
    AppModel &model = makeModel();
    model.setDraft(u"hello"_s);
    const ModelSignals sent(model);

    model.setDraft(u"hello!"_s);

    EXPECT_EQ(sent.sent(), QStringList{u"draftChanged"_s});
}

TEST_F(ModelStart, TheOperationMirrorFollowsTheController)
{
    AppModel &model = makeModel();

    model.operationStateChanged(Operations::Phase::listening);
    EXPECT_EQ(model.captureState(), AppModel::CaptureState::recording);
    EXPECT_TRUE(model.recordingSince());
    // Recording alone does not count as busy; that begins with processing and ends at rest.
    EXPECT_FALSE(model.busy());

    model.operationStateChanged(Operations::Phase::processing);
    EXPECT_EQ(model.captureState(), AppModel::CaptureState::finishing);
    EXPECT_TRUE(model.busy());

    model.operationStateChanged(Operations::Phase::atRest);
    EXPECT_EQ(model.captureState(), AppModel::CaptureState::idle);
    EXPECT_FALSE(model.busy());
}

} // namespace
