/*
 * Runs the microphone capture and the system audio tap against the session's own audio server,
 * with recorded speech as input. The tests change the server through pactl (loading modules,
 * switching defaults, listing streams) and then wait, with the event loop turning, for the capture
 * to react. Buffers arrive on another thread, so what the sinks collect is kept behind a mutex or
 * in atomics. The server's state outlives a test: helpers unload their modules on destruction, and
 * scope guards put the defaults back. Order of declaration therefore matters, because cleanup runs
 * in reverse.
 */
#include "Audio/AudioCapture.h"
#include "Audio/SystemAudioTap.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

using test::AudioSink;
using test::DesktopService;

// espeak-ng speech peaks at several thousand; the session's silence is exactly 0.
constexpr int kSpeechPeak = 1000;

// pactl's output, or empty when it failed (the failure is added to the test's result).
QString pactl(const QStringList &arguments)
{
    // A program that can't be started, one that runs over ten seconds and one with a non-zero exit
    // code all end in the same branch. The failure is non-fatal, so this can also be used in
    // destructors and in functions that return a value.
    QProcess process;
    process.start(u"pactl"_s, arguments);
    if (!process.waitForFinished(10'000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pactl " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    // Trimming removes the final newline. Without it a split into lines would count one stream too
    // many, and a module index could not be passed back to unload-module as it is.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The server's recording streams: our captures, the session's own recorders and the
// virtual sources' streams on their masters.
int sourceOutputCount()
{
    // The short list has one line per stream. Splitting an empty string still gives one empty
    // entry, so no output has to be turned into 0 separately.
    const QString list = pactl({u"list"_s, u"short"_s, u"source-outputs"_s});
    return list.isEmpty() ? 0 : int(list.split(u'\n').size());
}

// The recording streams on one source.
int recordersOf(const char *sourceName)
{
    // The stream list refers to its source by index and not by name, so the name is first looked
    // up in the source list.
    QString index;
    for (const QString &line : pactl({u"list"_s, u"short"_s, u"sources"_s}).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        // Fields are separated by tabs, index first and name second. The size check skips the
        // single blank line that an empty output splits into.
        if (fields.size() > 1 && fields[1] == QLatin1StringView(sourceName))
            index = fields[0];
    }
    int count = 0;
    // For a blank line value(1) is an empty string. Without the check on index, an unknown source
    // and an empty stream list would match each other and count 1 instead of 0.
    for (const QString &line : pactl({u"list"_s, u"short"_s, u"source-outputs"_s}).split(u'\n'))
        count += !index.isEmpty() && line.split(u'\t').value(1) == index;
    return count;
}

// Asks the application's own microphone list instead of pactl: a new source can exist on the
// server before the capture side knows it, and a test may pick it only after that.
bool microphonePresent(const QByteArray &id)
{
    const QList<Microphone> microphones = Microphone::available(AudioInput::shared());
    return std::ranges::any_of(microphones, [&](const Microphone &m) { return m.id == id; });
}

// A second microphone on the session's feed, as if plugged in; unplugged when it goes.
class PluggedMicrophone
{
public:
    // The source name doubles as the device id. load-module prints the index of the new module,
    // which is kept for the unload; after a failed load it is empty and there is nothing to
    // unload.
    explicit PluggedMicrophone(const QString &name, const QString &master = u"micfeed.monitor"_s)
        : m_id(name.toUtf8()), m_module(pactl({u"load-module"_s, u"module-virtual-source"_s,
                                               u"source_name="_s + name, u"master="_s + master}))
    {
    }
    ~PluggedMicrophone() { unplug(); }

    const QByteArray &id() const { return m_id; }
    bool waitUntilListed() const
    {
        return QTest::qWaitFor([&] { return microphonePresent(m_id); }, 5000);
    }
    // The exchange empties m_module before the command runs, so a test can unplug early and the
    // destructor's second call does nothing.
    void unplug()
    {
        if (!m_module.isEmpty())
            pactl({u"unload-module"_s, std::exchange(m_module, {})});
    }

private:
    QByteArray m_id;
    QString m_module;
};

// Widening to int before abs matters for -32768, whose absolute value does not fit in 16 bits. The
// condition i + 1 < size leaves out an odd last byte, and empty input gives 0.
int peakOf(const QByteArray &pcm)
{
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return peak;
}

// Frames between the first and the last sample at or above the speech level.
qsizetype speechSpan(std::span<const qint16> samples)
{
    const auto loud = [](qint16 s) { return std::abs(int(s)) >= kSpeechPeak; };
    const auto first = std::ranges::find_if(samples, loud);
    const auto last = std::ranges::find_if(samples.rbegin(), samples.rend(), loud);
    // With no loud sample both searches reach their end, and the formula below would give minus
    // the sample count.
    if (first == samples.end())
        return 0;
    // Both ends are counted. With 10 samples, loud from index 2 to 6, rend - last is 7 and first -
    // begin is 2, which gives 5.
    return (samples.rend() - last) - (first - samples.begin());
}

std::vector<qint16> samplesOf(const QByteArray &pcm)
{
    std::vector<qint16> samples(std::size_t(pcm.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return samples;
}

// What reached a capture's consumers, from the tap thread.
struct Received
{
    // Guards the fields below, which the sinks write while the test thread reads.
    std::mutex mutex;
    QByteArray pcm;
    int rawBuffers = 0;
    AudioFormat rawFormat;
    qsizetype rawFrames = 0;

    // Both sinks hold a pointer to this object, so it has to stay in place while the capture can
    // still deliver.
    void attachTo(AudioCapture &capture)
    {
        capture.attachSink([this](const QByteArray &data) {
            const std::lock_guard lock(mutex);
            pcm.append(data);
        });
        capture.attachRawSink([this](const SharedAudioBuffer &buffer) {
            const std::lock_guard lock(mutex);
            ++rawBuffers;
            // Format and frame count describe the latest buffer, not a sum over the buffers.
            rawFormat = buffer->format();
            rawFrames = buffer->frameLength();
        });
    }
    // Hands over what has come in and leaves the store empty, so a second call returns just the
    // audio since the first. That is how a test separates silence from speech.
    QByteArray takePcm()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(pcm, {});
    }
    int buffers()
    {
        const std::lock_guard lock(mutex);
        return rawBuffers;
    }
};

class AudioDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
        ASSERT_TRUE(m_folder.isValid());
    }

    QString speech(const QString &sentence)
    {
        // The counter gives a second clip in the same test its own file. A failed synthesis is
        // reported, but the path is returned all the same.
        const QString path = m_folder.filePath(u"speech-%1.wav"_s.arg(m_clips++));
        const auto spoken = test::speakToWav(sentence, AudioCapture::transcriptionSampleRate, path);
        EXPECT_TRUE(spoken) << spoken.error().toStdString();
        return path;
    }

    // googletest builds a new fixture for each test, so the folder and the clip numbers start
    // afresh, and the files go when the fixture does.
    QTemporaryDir m_folder;
    int m_clips = 0;
};

TEST_F(AudioDesktopTest, SpeechIntoTheMicrophoneArrivesConvertedWithALevel)
{
    const QString clip = speech(u"Please send the quarterly report to the whole team."_s);
    AudioCapture capture{AudioInput::shared()};
    Received received;
    received.attachTo(capture);
    ASSERT_TRUE(capture.start().has_value());
    // Covers the ways out through a failed ASSERT. On the normal path the test stops the capture
    // itself, so stop runs twice and has to accept that.
    const auto stop = qScopeGuard([&] { capture.stop(false); });

    // Silence first: the session feeds the microphone zeros.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.buffers() >= 8; }, 5000));
    EXPECT_EQ(capture.level(), 0.0f);
    // Taking the samples here also drops the silence recorded so far. The length check further
    // down needs that, as its clock starts later.
    EXPECT_EQ(peakOf(received.takePcm()), 0);
    EXPECT_EQ(received.rawFormat, (AudioFormat{48000, 1}));
    EXPECT_EQ(received.rawFrames, AudioCapture::tapFrames);

    // The level is sampled every 10 ms and the highest kept, because speech has pauses and stop
    // sets the level back to 0.
    float loudest = 0;
    QTimer levelProbe;
    QObject::connect(&levelProbe, &QTimer::timeout,
                     [&] { loudest = std::max(loudest, capture.level()); });
    levelProbe.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto played = test::playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    // The end of the clip needs a moment to pass through the server and the capture after the
    // player is done.
    QTest::qWait(300);
    const qint64 recordedMs = elapsed.elapsed();
    capture.stop(false);
    EXPECT_EQ(capture.level(), 0.0f);

    const QByteArray pcm = received.takePcm();
    EXPECT_GT(loudest, 0.05f);
    EXPECT_GE(peakOf(pcm), kSpeechPeak);
    // 24,000 two-byte samples a second: the amount fits the time recorded, and the speech
    // lasts as long as in the clip (a wrong rate would stretch or squeeze it).
    EXPECT_NEAR(double(pcm.size()) / 2 / 24000, recordedMs / 1000.0, 0.25);
    const auto original = test::readWavSamples(clip);
    ASSERT_TRUE(original);
    // The clip was written at the transcription rate, so both spans count the same kind of frame.
    // Audio left at 48 kHz would give a ratio near 2 instead of 1.
    const double heard = double(speechSpan(samplesOf(pcm)));
    EXPECT_NEAR(heard / double(speechSpan(*original)), 1.0, 0.05);
}

TEST_F(AudioDesktopTest, SpeakerAudioReachesTheSystemTapAndNotTheMicrophone)
{
    const QString clip = speech(u"The meeting starts in five minutes."_s);
    AudioCapture microphone{AudioInput::shared()};
    Received heardByMicrophone;
    heardByMicrophone.attachTo(microphone);
    ASSERT_TRUE(microphone.start().has_value());
    const auto stopMicrophone = qScopeGuard([&] { microphone.stop(false); });

    // The tap's callback writes the peak and the test reads it, both under this lock.
    std::mutex mutex;
    float tapPeak = 0;
    SystemAudioTap tap{SystemAudio::shared()};
    ASSERT_TRUE(tap.start([&](const SharedAudioBuffer &buffer) {
                       EXPECT_EQ(buffer->format().channelCount, 1);
                       const std::lock_guard lock(mutex);
                       for (const float sample : buffer->channel(0))
                           tapPeak = std::max(tapPeak, std::abs(sample));
                   })
                    .has_value());
    const auto stopTap = qScopeGuard([&] { tap.stop(); });
    // The tap delivers float samples, so the 16-bit limit is scaled: 1000 / 32768 is about 0.03.
    const auto heardSpeech = [&] {
        const std::lock_guard lock(mutex);
        return tapPeak >= kSpeechPeak / 32768.0f;
    };

    const auto played = test::playWav(clip, AudioSink::Speakers);
    ASSERT_TRUE(played) << played.error().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(heardSpeech, 3000));
    // Speech leaking into the microphone could arrive later than at the tap; the extra wait lets
    // it show before the peak is required to be 0.
    QTest::qWait(200);
    EXPECT_EQ(peakOf(heardByMicrophone.takePcm()), 0);

    // The user switches the default output: the tap follows to the new one. A new null sink
    // starts late unless something plays on it, so it gets silence from the start.
    const QString module =
        pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name=talmora_headset"_s});
    QProcess keepAlive;
    keepAlive.start(u"pacat"_s,
                    {u"-d"_s, u"talmora_headset"_s, u"--latency-msec=20"_s, u"--format=s16le"_s,
                     u"--rate=48000"_s, u"--channels=2"_s, u"/dev/zero"_s});
    // Runs after a failed ASSERT too. The feeding process ends first, and spk is the default again
    // before the module goes, so the server does not have to pick a replacement for a default that
    // vanished.
    const auto restore = qScopeGuard([&] {
        keepAlive.kill();
        keepAlive.waitForFinished();
        pactl({u"set-default-sink"_s, u"spk"_s});
        pactl({u"unload-module"_s, module});
    });
    pactl({u"set-default-sink"_s, u"talmora_headset"_s});
    // The clip may start only when the tap records from the new sink's monitor; speech played
    // before that would be missed.
    ASSERT_TRUE(QTest::qWaitFor([] { return recordersOf("talmora_headset.monitor") == 1; }, 5000));
    {
        // Clears the peak of the first clip, which would otherwise satisfy heardSpeech at once.
        const std::lock_guard lock(mutex);
        tapPeak = 0;
    }
    // Played to the new output only: the old one stays silent.
    QProcess player;
    player.start(u"paplay"_s, {u"-d"_s, u"talmora_headset"_s, clip});
    EXPECT_TRUE(QTest::qWaitFor(heardSpeech, 5000));
    // heardSpeech can be true in the middle of the clip. Waiting lets the player finish before its
    // sink is unloaded.
    player.waitForFinished(10'000);
}

TEST_F(AudioDesktopTest, AMissingOrUnpluggedMicrophoneGivesTheTextAndCaptureStartsAgain)
{
    // One expected value for both cases: an id that was never there and a microphone that was
    // unplugged have to report the same error.
    const AudioCapture::Error unavailable{
        u"AudioCapture"_s, 2, u"The selected microphone is unavailable. Choose another input."_s};
    AudioCapture capture{AudioInput::shared()};
    Received received;
    received.attachTo(capture);

    capture.setInputDeviceID(QByteArrayLiteral("talmora.no-such-microphone"));
    const auto missing = capture.start();
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), unavailable);
    EXPECT_FALSE(capture.isRunning());

    PluggedMicrophone usb(u"talmora_usb_mic"_s);
    ASSERT_TRUE(usb.waitUntilListed());
    capture.setInputDeviceID(usb.id());
    // The spy is created before the start and kept to the end of the test, so it also catches a
    // signal sent in the wrong phase.
    QSignalSpy lost(&capture, &AudioCapture::deviceLost);
    ASSERT_TRUE(capture.start().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.buffers() >= 2; }, 5000));

    usb.unplug();
    EXPECT_TRUE(lost.wait(5000));
    // The server moves the stream to another microphone; none of that reaches the consumers.
    const int buffersAtLoss = received.buffers();
    QTest::qWait(300);
    EXPECT_EQ(received.buffers(), buffersAtLoss);
    capture.stop(false);
    // The reference for the next two steps: the refused start must leave the count as it is, and
    // the start on the default must raise it.
    const int buffersAtStop = received.buffers();

    // The chosen microphone stays chosen: no silent fallback to another one.
    const auto gone = capture.start();
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), unavailable);
    EXPECT_EQ(received.buffers(), buffersAtStop);

    // Clearing the choice, and not the refused start before it, is what brings the default
    // microphone back.
    capture.setInputDeviceID(std::nullopt);
    ASSERT_TRUE(capture.start().has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.buffers() > buffersAtStop + 2; }, 5000));
    capture.stop(false);
    // The unplug is the single loss. The refused starts, the stops and the run on the default must
    // not add one.
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(AudioDesktopTest, RecordingTheDefaultEndsWhenTheDefaultMicrophoneChanges)
{
    PluggedMicrophone headset(u"talmora_headset_mic"_s);
    ASSERT_TRUE(headset.waitUntilListed());
    AudioCapture capture{AudioInput::shared()};
    Received received;
    received.attachTo(capture);
    QSignalSpy lost(&capture, &AudioCapture::deviceLost);
    ASSERT_TRUE(capture.start().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.buffers() >= 2; }, 5000));
    // This wait has to time out. It shows that recording the default is quiet by itself, so the
    // later signal comes from the switch.
    EXPECT_FALSE(lost.wait(300));

    // Declared after the headset and so run before its destructor: the default is back on mic when
    // the headset's module is unloaded.
    const auto restore = qScopeGuard([] { pactl({u"set-default-source"_s, u"mic"_s}); });
    pactl({u"set-default-source"_s, QString::fromUtf8(headset.id())});
    EXPECT_TRUE(lost.wait(5000));
    capture.stop(false);
}

// A sink of its own for a plugged microphone, kept streaming silence, so that what the
// microphone records is told apart from the session's microphone.
class SilentFeed
{
public:
    // The sink's monitor, its name plus ".monitor", can then be the master of a PluggedMicrophone.
    // The zeros from pacat keep the sink running.
    explicit SilentFeed(const QString &name)
        : m_module(pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + name,
                          u"rate=48000"_s, u"channels=1"_s}))
    {
        m_keepAlive.start(u"pacat"_s, {u"-d"_s, name, u"--latency-msec=20"_s, u"--format=s16le"_s,
                                       u"--rate=48000"_s, u"--channels=1"_s, u"/dev/zero"_s});
    }
    ~SilentFeed()
    {
        // The stream has to be gone before its sink is unloaded, hence the wait after the kill.
        m_keepAlive.kill();
        m_keepAlive.waitForFinished(5000);
        if (!m_module.isEmpty())
            pactl({u"unload-module"_s, m_module});
    }

private:
    QString m_module;
    QProcess m_keepAlive;
};

// A loud tone on the session's microphone for as long as it lives.
class Tone
{
public:
    // Builds a mono 16-bit WAV file in memory, writes it to the path and leaves paplay running on
    // it. The peak of 16000 is about 0.49 as a float, well over the 0.1 that the test below calls
    // loud.
    explicit Tone(const QString &path)
    {
        constexpr int rate = 48000;
        // Playing ends with the file, so the rounds that rely on the tone have to fit into this
        // time.
        constexpr int seconds = 30;
        // 48000 * 30 * 2 gives 2,880,000 bytes. They may start uninitialized because the loop
        // writes both bytes of each sample.
        QByteArray samples(rate * seconds * 2, Qt::Uninitialized);
        for (int i = 0; i < rate * seconds; ++i)
            qToLittleEndian<qint16>(qint16(16000 * std::sin(2 * std::numbers::pi * 440 * i / rate)),
                                    samples.data() + 2 * i);
        QByteArray header("RIFF", 4);
        const auto add32 = [&](quint32 value) {
            char bytes[4];
            qToLittleEndian(value, bytes);
            header.append(bytes, 4);
        };
        const auto add16 = [&](quint16 value) {
            char bytes[2];
            qToLittleEndian(value, bytes);
            header.append(bytes, 2);
        };
        // The RIFF size leaves out the first eight bytes of the file: 44 header bytes minus 8 is
        // 36, plus the samples, here 2,880,036.
        add32(quint32(36 + samples.size()));
        header.append("WAVEfmt ", 8);
        // The format block: 16 bytes long, PCM, one channel, the sample rate, 96,000 bytes a
        // second, 2 bytes a frame, 16 bits a sample.
        add32(16);
        add16(1);
        add16(1);
        add32(rate);
        add32(rate * 2);
        add16(2);
        add16(16);
        header.append("data", 4);
        add32(quint32(samples.size()));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(header + samples);
        file.close();
        // micfeed is the sink whose monitor PluggedMicrophone uses by default.
        m_player.start(u"paplay"_s, {u"-d"_s, u"micfeed"_s, path});
    }
    ~Tone()
    {
        m_player.kill();
        m_player.waitForFinished(5000);
    }

private:
    QProcess m_player;
};

// The server moves the stream of an unplugged microphone to another one at once; the order
// matters, not only what comes after the loss signal: no buffer of the other microphone may
// reach the consumers at any time.
TEST_F(AudioDesktopTest, NoBufferOfAnotherMicrophonePassesAnUnplug)
{
    // The plugged microphone gets its own silent feed while the session's microphone carries the
    // tone, so a loud sample can only come from the wrong one. Both outlive the rounds.
    SilentFeed feed(u"talmora_usbfeed"_s);
    Tone tone(m_folder.filePath(u"tone.wav"_s));
    // Moving the stream and noticing the loss race each other, so a single round could pass by
    // luck.
    for (int round = 0; round < 5; ++round) {
        PluggedMicrophone usb(u"talmora_usb_mic"_s, u"talmora_usbfeed.monitor"_s);
        ASSERT_TRUE(usb.waitUntilListed());
        AudioCapture capture{AudioInput::shared()};
        capture.setInputDeviceID(usb.id());
        std::atomic<int> buffers = 0;
        std::atomic<int> loud = 0;
        capture.attachRawSink([&](const SharedAudioBuffer &buffer) {
            ++buffers;
            const std::span<const float> samples = buffer->channel(0);
            if (std::ranges::any_of(samples, [](float s) { return std::abs(s) > 0.1f; }))
                ++loud;
        });
        QSignalSpy lost(&capture, &AudioCapture::deviceLost);
        ASSERT_TRUE(capture.start().has_value()) << "round " << round;
        ASSERT_TRUE(QTest::qWaitFor([&] { return buffers >= 5; }, 5000)) << "round " << round;
        // If the plugged microphone were loud itself, the count after the unplug would say nothing
        // about where the buffers came from.
        ASSERT_EQ(loud, 0) << "round " << round << ": the plugged microphone is not silent";

        usb.unplug();
        EXPECT_TRUE(lost.wait(5000)) << "round " << round;
        // Leaves time for late buffers of the other microphone to arrive and be counted before the
        // stop.
        QTest::qWait(200);
        capture.stop(false);
        EXPECT_EQ(loud, 0) << "round " << round << ": buffers of the other microphone passed";
    }
}

// Qt does not offer a monitor as an input: with a monitor as the server's default, "the
// default" records another microphone, which is no loss while the default stays.
TEST_F(AudioDesktopTest, RecordingTheDefaultWhileTheDefaultIsAMonitorIsNoLoss)
{
    const auto restore = qScopeGuard([] { pactl({u"set-default-source"_s, u"mic"_s}); });
    pactl({u"set-default-source"_s, u"spk.monitor"_s});
    AudioCapture capture{AudioInput::shared()};
    Received received;
    received.attachTo(capture);
    QSignalSpy lost(&capture, &AudioCapture::deviceLost);

    ASSERT_TRUE(capture.start().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.buffers() >= 2; }, 5000));
    // The wait has to run out: here the recorded microphone and the server's default differ from
    // the start, and that difference alone must not count as a change.
    EXPECT_FALSE(lost.wait(500));
    capture.stop(false);
}

TEST_F(AudioDesktopTest, StoppingAndStartingTenTimesLeavesNoStreamBehind)
{
    // Other programs' recording streams are in this number as well, so the checks below compare
    // with it and not with 0.
    const int before = sourceOutputCount();
    AudioCapture capture{AudioInput::shared()};
    Received received;
    received.attachTo(capture);
    for (int round = 0; round < 10; ++round) {
        const int buffers = received.buffers();
        ASSERT_TRUE(capture.start().has_value()) << "round " << round;
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.buffers() > buffers; }, 5000))
            << "round " << round;
        // Exactly one more. A stream left over from the round before would make it two.
        EXPECT_EQ(sourceOutputCount(), before + 1) << "round " << round;
        capture.stop(false);
    }
    // The server may drop the last stream a little after stop returns, so the count is polled
    // instead of read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sourceOutputCount() == before; }, 3000))
        << sourceOutputCount() << " streams, " << before << " before";
}

// Qt 6.4's audio engine can abort a process that quits right after a recording; every
// run of a process that records and quits must end cleanly.
TEST_F(AudioDesktopTest, AProcessThatRecordedExitsCleanly)
{
    // Six groups of four processes. Running several at once varies the timing of their exits, and
    // the repeats give a rare abort more chances to show.
    constexpr int runs = 24;
    constexpr int atOnce = 4;
    for (int first = 0; first < runs; first += atOnce) {
        std::vector<std::unique_ptr<QProcess>> probes;
        for (int i = 0; i < atOnce; ++i) {
            probes.push_back(std::make_unique<QProcess>());
            probes.back()->start(QStringLiteral(TALMORA_CAPTURE_EXIT_PROBE), {});
        }
        for (auto &probe : probes) {
            ASSERT_TRUE(probe->waitForFinished(15'000));
            const QByteArray errors = probe->readAllStandardError();
            // A crash shows in the exit status; the exit code has a meaning only after a normal
            // exit.
            EXPECT_EQ(probe->exitStatus(), QProcess::NormalExit) << errors.toStdString();
            EXPECT_EQ(probe->exitCode(), 0) << errors.toStdString();
            // The probe prints how many buffers it received. A clean exit proves nothing if it
            // recorded none, and output that is not a number reads as 0 and fails too.
            EXPECT_GT(probe->readAllStandardOutput().trimmed().toInt(), 0);
        }
    }
}

} // namespace
} // namespace talmora
