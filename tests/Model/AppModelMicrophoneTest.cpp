/*
 * Checks how a microphone choice becomes the device a recording uses: the choice is stored as a
 * number and reaches the speech settings as a source name. The fixture puts a fake device list
 * behind the model and replaces the speech factory with one that records its settings, so a test
 * can read what a dictation asked for. A launch is acted out by writing the stored values and the
 * device list first and building the model afterwards, and that order matters.
 */
#include "Model/AppModel.h"

#include "StarterFixture.h"

#include "Audio/AudioCapture.h"
#include "Defaults.h"
#include "fake/FakeAudioInput.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The numbers settings keep for devices: fixed for good, since a stored choice is found by
// its number after every update of the program.
struct NumberCase
{
    const char *name;
    const char *source;
    // Unsigned, because every number in the table is above 2147483647: read as a signed 32-bit
    // value, 3826002220 for "a" would be -468965076.
    quint32 number;
};

const NumberCase kNumbers[] = {
    {"virtualMicrophone", "mic", 3163500768u},
    {"speakersMonitor", "spk.monitor", 2640902635u},
    {"builtIn", "alsa_input.pci-0000_00_1f.3.analog-stereo", 3746986243u},
    {"usb", "alsa_input.usb-Blue_Microphones_Yeti_Stereo_Microphone_REV8-00.analog-stereo",
     3342464326u},
    {"bluetooth", "bluez_input.00_1B_66_AA_BB_CC.0", 3507929216u},
    {"oneLetter", "a", 3826002220u},
};

class MicrophoneNumber : public testing::TestWithParam<NumberCase>
{
};

TEST_P(MicrophoneNumber, IsTheSameInEveryRun)
{
    // Compared with a literal and not with a second call, which would only show that two calls
    // within one run agree.
    EXPECT_EQ(Microphone::number(QByteArray(GetParam().source)), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Model, MicrophoneNumber, testing::ValuesIn(kNumbers),
                         [](const auto &info) { return std::string(info.param.name); });

const QByteArray kUsb = "alsa_input.usb-Yeti.analog-stereo";
const QByteArray kMic = "mic";

// The model on the machine's device list, as the application has it: the fake audio input
// stands for the audio server.
class MicrophoneChoice : public test::StarterFixture
{
protected:
    void SetUp() override
    {
        StarterFixture::SetUp();
        AudioInput::install(&input);
        input.setDevices({{kMic, u"Virtual"_s}, {kUsb, u"Yeti"_s}});
    }
    // The installed pointer is the address of a member of this fixture, so it is cleared while
    // that member still exists.
    void TearDown() override { AudioInput::install(nullptr); }

    AppModel &liveDevicesModel()
    {
        AppModel::Environment given = environment();
        // Reads the list anew on each call, so the model sees what input holds at that moment and
        // not a copy from when it was built.
        given.inputDevices = [this] { return AppModel::InputDevice::present(input); };
        // Keeps the settings and returns a null source. speechSettings stays empty when the model
        // never gets as far as asking for speech.
        given.makeSpeech = [this](const AppModel::SpeechSettings &settings) {
            speechSettings = settings;
            return std::shared_ptr<SpeechSource>();
        };
        model = std::make_unique<AppModel>(given);
        operations.model = model.get();
        return *model;
    }

    FakeAudioInput input;
};

TEST_F(MicrophoneChoice, TheListNumbersEachDeviceByItsSourceName)
{
    // The second field is the source name and not the label: the device labelled Virtual is listed
    // as mic.
    EXPECT_EQ(AppModel::InputDevice::present(input),
              (QList<AppModel::InputDevice>{{Microphone::number(kMic), u"mic"_s},
                                            {Microphone::number(kUsb), QString::fromUtf8(kUsb)}}));
}

TEST_F(MicrophoneChoice, AChosenNumberReachesTheCaptureAsItsSourceName)
{
    AppModel &model = liveDevicesModel();
    const quint32 usb = Microphone::number(kUsb);

    model.setMicrophoneID(usb);

    EXPECT_EQ(localDefaults()->text(u"mac.microphoneUID"_s), QString::fromUtf8(kUsb));
    // The outer expected tells success from failure; the optional inside tells a chosen device
    // from the system default.
    EXPECT_EQ(model.resolveMicrophone(), (std::expected<std::optional<quint32>, QString>(usb)));
    EXPECT_EQ(model.microphoneSource(), (std::expected<std::optional<QByteArray>, QString>(kUsb)));

    model.startDictation(false);
    ASSERT_TRUE(speechSettings);
    EXPECT_EQ(speechSettings->device, kUsb);
}

TEST_F(MicrophoneChoice, TheSystemDefaultIsNoDevice)
{
    AppModel &model = liveDevicesModel();

    model.startDictation(false);

    EXPECT_EQ(model.microphoneSource(),
              (std::expected<std::optional<QByteArray>, QString>(std::nullopt)));
    // Settings without a device are what is wanted here; no settings at all would mean that speech
    // was never asked for.
    ASSERT_TRUE(speechSettings);
    EXPECT_EQ(speechSettings->device, std::nullopt);
}

// What a launch finds: the stored number and UID, and the devices present now.
struct StoredChoiceCase
{
    const char *name;
    quint32 storedNumber;
    std::optional<QByteArray> storedUID;
    QList<AudioInput::Device> present;
    // The source a recording takes, or the failure text.
    std::expected<std::optional<QByteArray>, QString> source;
    // "mac.microphoneUID" after the launch.
    std::optional<QString> uidAfter;
};

// Expected when a UID is stored but no present device has it.
const QString kDisconnected =
    u"the selected microphone is disconnected. choose an available input in settings."_s;
// Expected when the stored number matches no present device and no UID is stored with it.
const QString kUnavailable =
    u"the selected microphone is unavailable. choose an input in settings."_s;

// In systemDefault the number is 0 and a UID is left over, which the launch removes. The rows use
// kUsb, kMic and the two texts above; these are initialised at run time in order of declaration,
// so they have to stay above the table.
const StoredChoiceCase kStoredChoices[] = {
    {"presentDevice",
     Microphone::number(kUsb),
     kUsb,
     {{kMic, u"Virtual"_s}, {kUsb, u"Yeti"_s}},
     kUsb,
     QString::fromUtf8(kUsb)},
    {"presentInAnotherPlace",
     Microphone::number(kUsb),
     kUsb,
     {{kUsb, u"Yeti"_s}, {kMic, u"Virtual"_s}},
     kUsb,
     QString::fromUtf8(kUsb)},
    // Unplugged: the choice stays for when it is back, and a recording says why it cannot
    // start rather than taking another microphone.
    {"unpluggedDevice",
     Microphone::number(kUsb),
     kUsb,
     {{kMic, u"Virtual"_s}},
     std::unexpected(kDisconnected),
     QString::fromUtf8(kUsb)},
    {"unpluggedWithoutItsUID",
     Microphone::number(kUsb),
     std::nullopt,
     {{kMic, u"Virtual"_s}},
     std::unexpected(kUnavailable),
     std::nullopt},
    // A number from a run that never stored the UID: the launch stores it.
    {"numberWithoutItsUID",
     Microphone::number(kUsb),
     std::nullopt,
     {{kMic, u"Virtual"_s}, {kUsb, u"Yeti"_s}},
     kUsb,
     QString::fromUtf8(kUsb)},
    {"systemDefault", 0, kUsb, {{kMic, u"Virtual"_s}}, std::nullopt, std::nullopt},
    {"noDevicesAtAll",
     Microphone::number(kMic),
     kMic,
     {},
     std::unexpected(kDisconnected),
     u"mic"_s},
};

// Takes only the parameter interface, since the fixture already brings the test base class and
// TestWithParam would add a second one.
class StoredMicrophone : public MicrophoneChoice,
                         public testing::WithParamInterface<StoredChoiceCase>
{
};

TEST_P(StoredMicrophone, IsFoundByItsSourceNameOrSaysWhyNot)
{
    const StoredChoiceCase &row = GetParam();
    input.setDevices(row.present);
    const std::shared_ptr<Defaults> defaults = localDefaults();
    defaults->setValue(u"mac.microphone"_s, qint64(row.storedNumber));
    if (row.storedUID)
        defaults->setValue(u"mac.microphoneUID"_s, QString::fromUtf8(*row.storedUID));

    AppModel &model = liveDevicesModel();

    EXPECT_EQ(model.microphoneID(), row.storedNumber);
    EXPECT_EQ(model.microphoneSource(), row.source);
    EXPECT_EQ(defaults->text(u"mac.microphoneUID"_s), row.uidAfter);
    model.startDictation(false);
    // True for the system default as well: the expected then holds a value, and that value is an
    // empty optional.
    if (row.source) {
        ASSERT_TRUE(speechSettings);
        EXPECT_EQ(speechSettings->device, *row.source);
    } else {
        EXPECT_FALSE(speechSettings) << "no dictation starts on another microphone";
        EXPECT_EQ(model.message(), row.source.error());
    }
}

INSTANTIATE_TEST_SUITE_P(Model, StoredMicrophone, testing::ValuesIn(kStoredChoices),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
