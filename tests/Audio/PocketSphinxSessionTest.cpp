/*
 * Synthesized speech goes through an on-device session and a real PocketSphinxRecognizer, and the
 * tests check the text that comes back. speak() makes the samples, captureBuffers() cuts them into
 * blocks, and transcribe() takes one session through start, feed and finish. With a grammar of the
 * test sentences the result must match exactly, while the full model has only to hear something in
 * speech and nothing in silence. The last test points the recognizer at files that do not exist
 * and expects the same error from installing and from starting.
 */
#include "Audio/OnDeviceTranscriptionSession.h"
#include "linux/PocketSphinxRecognizer.h"
#include "support/DesktopAudio.h"
#include "support/RunTask.h"
#include "support/SentenceGrammar.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

// These are the grammar, the spoken input and the expected text at once, so they are plain
// lower-case words without punctuation. Their first three words must differ, because the test
// names are made from them.
const char *const kSentences[] = {
    "please send the report by friday",
    "the meeting starts at nine tomorrow",
    "call my mother when you get home",
};

// The sentence spoken by espeak-ng, as 16-bit mono samples at the given rate.
std::vector<qint16> speak(const QString &sentence, int sampleRate)
{
    QTemporaryDir folder;
    const QString wav = folder.filePath(u"speech.wav"_s);
    // A failure to speak and a failure to read both end as an empty vector, which the callers
    // assert against before transcribing.
    if (!test::speakToWav(sentence, sampleRate, wav))
        return {};
    return test::readWavSamples(wav).value_or(std::vector<qint16>());
}

// The samples as the capture hands them over: blocks of 2,048 frames in the device's format,
// here the same sound on every channel.
std::vector<SharedAudioBuffer> captureBuffers(const std::vector<qint16> &samples, int sampleRate,
                                              int channels)
{
    std::vector<SharedAudioBuffer> buffers;
    const AudioFormat format{static_cast<double>(sampleRate), channels};
    for (size_t start = 0; start < samples.size(); start += 2048) {
        // The last block may be short: 5,000 samples give blocks of 2,048, 2,048 and 904 frames.
        // No samples give no buffers.
        const size_t end = std::min(samples.size(), start + 2048);
        std::vector<float> interleaved;
        for (size_t index = start; index < end; ++index) {
            // A sample fills each channel of its frame before the next frame begins. Dividing by
            // 32,768 puts -32,768 at -1.0 and 32,767 just below 1.0.
            for (int channel = 0; channel < channels; ++channel)
                interleaved.push_back(static_cast<float>(samples[index]) / 32768.0f);
        }
        buffers.push_back(AudioBuffer::fromInterleaved(format, interleaved));
    }
    return buffers;
}

std::expected<TranscriptFinish, TranscriptionError>
transcribe(SpeechRecognizer &recognizer, const std::vector<SharedAudioBuffer> &buffers)
{
    OnDeviceTranscriptionSession session(SpokenLanguage::english(), true, {}, recognizer);
    const auto started = test::runTask(session.start(), 30s);
    // An empty optional means that runTask gave up waiting. It is turned into an error of its own,
    // so that callers have one expected to look at.
    if (!started || !started->has_value())
        return std::unexpected(started ? started->error() : TranscriptionError{u"no start"_s});
    for (const SharedAudioBuffer &buffer : buffers)
        session.feed(buffer);
    // The outer 30 s exceed the 10 s given to finish(), so the session can report its own outcome
    // first.
    return test::runTask(session.finish(10s), 30s)
        .value_or(std::unexpected(TranscriptionError{u"no finish"_s}));
}

// A grammar of the test sentences: espeak-ng speech is too far from human speech for the full
// model to hear every word, but within a grammar every word must come back.
class GrammarSessionTest : public ::testing::TestWithParam<const char *>
{
protected:
    // Runs once for the suite: the grammar file has to be written before the recognizer is built
    // from it.
    static void SetUpTestSuite()
    {
        grammarFolder = std::make_unique<QTemporaryDir>();
        const QString grammar = grammarFolder->filePath(u"sentences.gram"_s);
        QStringList sentences;
        for (const char *sentence : kSentences)
            sentences.append(QString::fromLatin1(sentence));
        const auto written = test::writeSentenceGrammar(grammar, sentences);
        ASSERT_TRUE(written) << written.error().toStdString();
        recognizer = test::grammarRecognizer(grammar);
    }

    static void TearDownTestSuite()
    {
        // The recognizer goes before the folder that holds its grammar file.
        recognizer.reset();
        grammarFolder.reset();
    }

    // Static because GoogleTest makes a new fixture object for each test, while the grammar and
    // recognizer are shared by the whole suite.
    static inline std::unique_ptr<QTemporaryDir> grammarFolder;
    static inline std::unique_ptr<PocketSphinxRecognizer> recognizer;
};

// 48 kHz stereo, as a desktop microphone delivers it, goes through the session's converter.
TEST_P(GrammarSessionTest, SpokenSentenceComesBackWordForWord)
{
    const QString sentence = QString::fromLatin1(GetParam());
    const std::vector<qint16> speech = speak(sentence, 48000);
    ASSERT_FALSE(speech.empty()) << "espeak-ng and sox make the test speech";

    const auto finished = transcribe(*recognizer, captureBuffers(speech, 48000, 2));

    ASSERT_TRUE(finished.has_value()) << finished.error().description.toStdString();
    EXPECT_EQ(*finished, (TranscriptFinish{sentence, true}));
}

INSTANTIATE_TEST_SUITE_P(Sentences, GrammarSessionTest, ::testing::ValuesIn(kSentences),
                         [](const auto &info) {
                             // GoogleTest takes no spaces in test names, so "call my mother when
                             // you get home" becomes "call_my_mother".
                             return QString::fromLatin1(info.param)
                                 .section(u' ', 0, 2)
                                 .replace(u' ', u'_')
                                 .toStdString();
                         });

TEST(FullModelSession, HearsWordsInSpeechAndNothingInSilence)
{
    PocketSphinxRecognizer recognizer;
    const std::vector<qint16> speech = speak(QString::fromLatin1(kSentences[0]), 16000);
    ASSERT_FALSE(speech.empty());

    const auto spoken = transcribe(recognizer, captureBuffers(speech, 16000, 1));
    // Two seconds of zero samples go to the recognizer that has just heard speech, so words left
    // over from the first session would show here.
    const auto silent =
        transcribe(recognizer, captureBuffers(std::vector<qint16>(2 * 16000), 16000, 1));

    ASSERT_TRUE(spoken.has_value()) << spoken.error().description.toStdString();
    EXPECT_TRUE(spoken->complete);
    // Which words the full model hears is left open; some text is enough.
    EXPECT_FALSE(spoken->text.trimmed().isEmpty());
    ASSERT_TRUE(silent.has_value()) << silent.error().description.toStdString();
    EXPECT_EQ(*silent, (TranscriptFinish{QString(), true}));
}

// A model that is not on disk is named with its package; nothing is fetched in its place.
TEST(MissingModelSession, IsReportedAndNothingIsDownloaded)
{
    // The folder is empty, so none of the model paths below exists.
    QTemporaryDir folder;
    PocketSphinxRecognizer recognizer({{.locale = u"en-US"_s,
                                        .acousticModel = folder.filePath(u"en-us"_s),
                                        .dictionary = folder.filePath(u"cmudict-en-us.dict"_s),
                                        .languageModel = folder.filePath(u"en-us.lm.bin"_s),
                                        .grammar = {},
                                        .package = u"pocketsphinx-en-us"_s}});
    const QString expected = u"the speech model for en-US is not installed. install the package "
                             u"pocketsphinx-en-us and try again."_s;

    const auto installed = test::runTask(
        OnDeviceTranscriptionSession::installAssets(SpokenLanguage::english(), recognizer));
    OnDeviceTranscriptionSession session(SpokenLanguage::english(), true, {}, recognizer);
    const auto started = test::runTask(session.start());

    ASSERT_TRUE(installed && !installed->has_value());
    EXPECT_EQ(installed->error().description, expected);
    ASSERT_TRUE(started && !started->has_value());
    EXPECT_EQ(started->error().description, expected);
    // A download to any of the configured paths would have left a file here.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
} // namespace talmora
