/*
 * Follows a screenshot from its bytes to the readout that ScreenshotReader gives for it. The first
 * tests draw a chat or a document, encode it as the application would and let real recognition
 * read it. The fixture in the middle installs a fake recogniser instead, so that boxes,
 * confidences and failures can be set exactly and single steps checked. A separate probe process
 * then counts the threads a reading starts. The last tests cover the two calculations for aspect
 * and overlap, which need no recogniser.
 */
#include "Screenshot/ScreenshotReader.h"
#include "Screenshot/ChatPicture.h"
#include "Screenshot/ScreenshotEncoder.h"
#include "fake/FakeTextRecognizer.h"
#include "linux/ChatImagePreparation.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

using Speaker = ChatTranscript::Speaker;
using Reason = ScreenshotReadout::ImageReason;
using test::ChatPicture;

// Real recognition of a whole screenshot takes well under a second; a loaded machine gets room.
constexpr std::chrono::seconds kReadingWatchdog{60};

ScreenshotReadout readNow(const QByteArray &bytes, ReplyIntent intent = ReplyIntent::reply,
                          const SpokenLanguage &language = SpokenLanguage::english(),
                          bool skipReading = false)
{
    // Runs the reading task to its end on behalf of a plain test. If runTask returns no value, the
    // readout becomes image(unreadable).
    const std::optional<ScreenshotReadout> readout = test::runTask(
        ScreenshotReader::read(bytes, intent, language, skipReading), kReadingWatchdog);
    return readout.value_or(ScreenshotReadout::image(Reason::unreadable));
}

QByteArray jpegOf(const QImage &image)
{
    // The PNG step is lossless, so the only loss is the encoder's own, and the reader gets the
    // kind of JPEG the encoder produces. A refusal turns into empty bytes.
    return ScreenshotEncoder::encode(test::encoded(image)).value_or(QByteArray());
}

void saveForLooking(const QImage &image, const QString &name)
{
    // mkpath also succeeds when the directory is already there. The result of save is not checked,
    // since these pictures are for people and no test reads them back.
    QDir().mkpath(QStringLiteral(TALMORA_TEST_OUTPUT_DIR));
    image.save(QStringLiteral(TALMORA_TEST_OUTPUT_DIR) + u'/' + name);
}

// The speakers alternate. Entries 0 and 2 are both theirs, and the test of a one-sided chat relies
// on that.
const QList<ChatTranscript::Message> kChat = {
    {Speaker::them, u"Are we still on for dinner tonight?"_s},
    {Speaker::me, u"Yes, see you at the station"_s},
    {Speaker::them, u"Great, we will bring the tickets and a map of the old town"_s},
    {Speaker::me, u"Perfect, thanks for sorting it out"_s},
};

// --- Real recognition of drawn chats ---

struct ThemeCase
{
    const char *name;
    ChatPicture::Theme theme;
};

const ThemeCase kThemes[] = {{"light", ChatPicture::Theme::light},
                             {"dark", ChatPicture::Theme::dark}};

class DrawnChatTest : public testing::TestWithParam<ThemeCase>
{
};

TEST_P(DrawnChatTest, ReadsBackTheMessagesOnTheirSides)
{
    const QImage picture = ChatPicture{kChat, GetParam().theme}.draw();
    const QByteArray jpeg = jpegOf(picture);
    ASSERT_FALSE(jpeg.isEmpty());
    saveForLooking(picture, u"chat-"_s + QLatin1StringView(GetParam().name) + u".png"_s);
    // Saved for viewing only; the reading below starts again from the JPEG.
    saveForLooking(prepareChatImage(QImage::fromData(jpeg)),
                   u"chat-"_s + QLatin1StringView(GetParam().name) + u"-prepared.png"_s);

    const ScreenshotReadout readout = readNow(jpeg);
    // The message is evaluated only when the assertion fails. The readout then holds no
    // transcript, so there is an image reason to print.
    ASSERT_NE(readout.chatTranscript(), nullptr)
        << "image reason " << readout.imageReason()->toRaw().toStdString();
    // The zeros are placeholders: real confidence varies, so only the text of this transcript is
    // compared.
    const ChatTranscript expected{kChat, 0, 0};
    EXPECT_EQ(readout.chatTranscript()->plainText().toStdString(),
              expected.plainText().toStdString());
    EXPECT_EQ(readout.chatTranscript()->unplacedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Themes, DrawnChatTest, testing::ValuesIn(kThemes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScreenshotReaderTest, OneSidedChatIsAProfileForAnOpener)
{
    const QByteArray jpeg = jpegOf(ChatPicture{{kChat[0], kChat[2]}}.draw());
    // The same two messages would go out as text for a reply; an opener with a single speaker is
    // taken for a profile.
    EXPECT_EQ(readNow(jpeg, ReplyIntent::opener), ScreenshotReadout::image(Reason::profile));
}

TEST(ScreenshotReaderTest, PicturesThatAreNoChatGoAsImages)
{
    const QImage document =
        test::drawDocument({u"Quarterly report"_s, u"Sales rose in every region"_s,
                            u"Costs stayed flat"_s, u"Outlook for next year"_s},
                           u"Figure 1 shows the totals"_s);
    saveForLooking(document, u"document.png"_s);
    // The centred lines get no side and only the line at the left margin does, so the unplaced
    // bubbles outnumber the placed ones.
    EXPECT_EQ(readNow(jpegOf(document)), ScreenshotReadout::image(Reason::notAChat));

    QImage blank(800, 1200, QImage::Format_RGB32);
    blank.fill(QColor(40, 120, 200));
    EXPECT_EQ(readNow(jpegOf(blank)), ScreenshotReadout::image(Reason::tooLittleText));

    // The picture also has a status bar, a contact name, a time line and a composer. None of them
    // may count as message text, or the two letters would no longer be too little.
    const QByteArray terse = jpegOf(ChatPicture{{{Speaker::them, u"ok"_s}}}.draw());
    EXPECT_EQ(readNow(terse), ScreenshotReadout::image(Reason::tooLittleText));
}

TEST(ScreenshotReaderTest, UnreadableBytesAndTheSkipFlag)
{
    const QByteArray text = "these bytes are a note, not a picture";
    EXPECT_EQ(readNow(text), ScreenshotReadout::image(Reason::unreadable));
    // Skipping the recognition does not skip the check that the bytes are an image.
    EXPECT_EQ(readNow(text, ReplyIntent::reply, SpokenLanguage::english(), true),
              ScreenshotReadout::image(Reason::unreadable));
    const QByteArray jpeg = jpegOf(ChatPicture{kChat}.draw());
    // With the flag set even a perfect chat goes as an image, with the reason notAChat.
    EXPECT_EQ(readNow(jpeg, ReplyIntent::reply, SpokenLanguage::english(), true),
              ScreenshotReadout::image(Reason::notAChat));
    // A header that promises an image whose data is broken: the aspect is known, decoding fails.
    QByteArray broken = test::encoded(ChatPicture{kChat}.draw());
    // Four letters of chunk type and four data bytes are skipped, so the size in the header stays
    // readable while the pixel data is damaged.
    const qsizetype data = broken.indexOf("IDAT") + 8;
    for (qsizetype at = data; at < data + 64; ++at)
        broken[at] = char(~broken[at]);
    EXPECT_NE(ScreenshotReader::imageAspect(broken), std::nullopt);
    EXPECT_EQ(readNow(broken), ScreenshotReadout::image(Reason::unreadable));
}

// --- The steps, with a recogniser that answers what each test sets up ---

class ScreenshotReaderStepsTest : public testing::Test
{
protected:
    // The installed pointer leads to a member of this fixture. TearDown takes it out again, so
    // that it does not outlive the test and later tests do not use it.
    void SetUp() override { TextRecognizer::install(&m_recognizer); }
    void TearDown() override { TextRecognizer::install(nullptr); }

    // The pixels do not matter, because the answers come from the fake.
    QImage m_image{100, 200, QImage::Format_RGB32};
    FakeTextRecognizer m_recognizer;
};

RecognizedTextLine recognized(const char16_t *text, QRectF box, float confidence)
{
    return {QString::fromUtf16(text), box, confidence};
}

TEST_F(ScreenshotReaderStepsTest, UnreadRegionsBecomePlaceholders)
{
    m_recognizer.lines[u"en"_s] = {recognized(u"hello", QRectF(0.05, 0.2, 0.4, 0.02), 0.9F)};
    // The first region, 0.06 to 0.36, lies within the box of "hello" and counts as read. The
    // second touches no line, so it comes back as "?" with confidence 0.
    m_recognizer.regions = {QRectF(0.06, 0.2, 0.3, 0.02), QRectF(0.5, 0.4, 0.4, 0.02)};
    const auto lines = ScreenshotReader::recognizeLines(m_image, SpokenLanguage::english());
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (QList<OCRLine>{{u"hello"_s, QRectF(0.05, 0.2, 0.4, 0.02), 0.9F},
                                      {u"?"_s, QRectF(0.5, 0.4, 0.4, 0.02), 0.0F}}));
}

TEST_F(ScreenshotReaderStepsTest, EnglishReadsOnceWhateverTheConfidence)
{
    // A confidence of 0.2 is doubtful and a second language is on offer, yet there is one pass,
    // since the spoken language is the one already read.
    m_recognizer.lines[u"en"_s] = {recognized(u"hel1o", QRectF(0.05, 0.2, 0.4, 0.02), 0.2F)};
    m_recognizer.languages = {u"en"_s, u"hi"_s};
    ASSERT_TRUE(ScreenshotReader::recognizeLines(m_image, SpokenLanguage::english()));
    EXPECT_EQ(m_recognizer.recognizedLanguages(), QStringList{u"en"_s});
}

TEST_F(ScreenshotReaderStepsTest, SecondPassReplacesOnlyDoubtfulLinesWithBetterOverlaps)
{
    const QRectF first(0.05, 0.2, 0.4, 0.02);
    const QRectF second(0.5, 0.4, 0.4, 0.02);
    const QRectF third(0.05, 0.6, 0.4, 0.02);
    // The first and third lines are doubtful, the second is not.
    m_recognizer.lines[u"en"_s] = {recognized(u"namste", first, 0.3F),
                                   recognized(u"sure", second, 0.9F),
                                   recognized(u"kal", third, 0.4F)};
    // "far away" overlaps no line, however sure it is. The next two both cover the first line with
    // 0.8, and the earlier one is kept. "shoor" beats 0.9 but its line was not in doubt. "same"
    // only equals the 0.4 of "kal", and a replacement has to be better.
    m_recognizer.lines[u"hi"_s] = {
        recognized(u"far away", QRectF(0.5, 0.8, 0.4, 0.02), 0.99F),
        recognized(u"\u0928\u092e\u0938\u094d\u0924\u0947", first.adjusted(0.01, 0, 0, 0), 0.8F),
        recognized(u"better", first, 0.8F),
        recognized(u"shoor", second, 0.95F),
        recognized(u"same", third, 0.4F),
    };
    // The recogniser offers "hi-IN" while the pass asks for "hi", so a regional variant is enough
    // to count as support.
    m_recognizer.languages = {u"en"_s, u"hi-IN"_s};
    const auto lines = ScreenshotReader::recognizeLines(m_image, SpokenLanguage::hindi());
    ASSERT_TRUE(lines);
    EXPECT_EQ(m_recognizer.recognizedLanguages(), (QStringList{u"en"_s, u"hi"_s}));
    EXPECT_EQ(lines->at(0).text, u"\u0928\u092e\u0938\u094d\u0924\u0947");
    EXPECT_EQ(lines->at(1).text, u"sure");
    EXPECT_EQ(lines->at(2).text, u"kal");
}

TEST_F(ScreenshotReaderStepsTest, UnsupportedSpokenLanguageReadsOnce)
{
    m_recognizer.lines[u"en"_s] = {recognized(u"hel1o", QRectF(0.05, 0.2, 0.4, 0.02), 0.2F)};
    // The languages of the fake are left as they are, and the doubtful line alone does not bring a
    // second pass.
    ASSERT_TRUE(ScreenshotReader::recognizeLines(m_image, SpokenLanguage::tamil()));
    EXPECT_EQ(m_recognizer.recognizedLanguages(), QStringList{u"en"_s});
}

// Atomic because Qt calls a message handler on whichever thread logs.
std::atomic<int> readerErrors{0};

// A plain function with a global counter, because qInstallMessageHandler takes a function pointer
// and a capturing lambda would not convert. While it is installed it prints nothing, and it counts
// only critical messages of this one category.
void countReaderErrors(QtMsgType type, const QMessageLogContext &context, const QString &)
{
    if (type == QtCriticalMsg &&
        qstrcmp(context.category, "com.kelvanor.talmora.ScreenshotReader") == 0)
        ++readerErrors;
}

TEST_F(ScreenshotReaderStepsTest, FailedRecognitionLogsOnceAndIsUnreadable)
{
    m_recognizer.failure = TextRecognizerError{u"org.example"_s, 7};
    readerErrors = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countReaderErrors);
    const ScreenshotReadout readout = readNow(jpegOf(ChatPicture{kChat}.draw()));
    // Put back before the checks, so that messages logged after this point reach the usual
    // handler.
    qInstallMessageHandler(previous);
    EXPECT_EQ(readout, ScreenshotReadout::image(Reason::unreadable));
    EXPECT_EQ(readerErrors.load(), 1);
}

TEST_F(ScreenshotReaderStepsTest, AnUnreadRegionMakesTheReadoutDoubtful)
{
    // Both lines have confidence 0.9 and enough text to be sent. The region below them is unread
    // and adds a "?" with confidence 0; the lowest value counts for the whole transcript, so it
    // falls below 0.5. The drawn chat supplies only a decodable picture and its aspect, and the
    // boxes keep clear of the areas cut at top and bottom.
    m_recognizer.lines[u"en"_s] = {
        recognized(u"hello there", QRectF(0.05, 0.3, 0.5, 0.02), 0.9F),
        recognized(u"hi, how are you", QRectF(0.45, 0.4, 0.5, 0.02), 0.9F)};
    m_recognizer.regions = {QRectF(0.05, 0.5, 0.5, 0.02)};
    EXPECT_EQ(readNow(jpegOf(ChatPicture{kChat}.draw())),
              ScreenshotReadout::image(Reason::lowConfidence));
}

// Debian's Tesseract would read with a thread per core for no gain: a reading stays on its own
// thread, unless the user gave OpenMP a limit of their own. OpenMP takes its environment as a
// process starts, so each case reads in a process of its own.
struct ReadingThreadsCase
{
    const char *name;
    const char *userLimit; // nullptr: none
    // Threads in addition to the one that reads.
    int startedThreads;
};

// The OpenMP limit counts all threads, the reading one included, so a limit of 2 leaves room for
// one more.
constexpr ReadingThreadsCase kReadingThreadsCases[] = {
    {"OnItsOwnThreadWithoutALimit", nullptr, 0},
    {"WithinTheUsersLimit", "2", 1},
};

class ReadingThreadsTest : public ::testing::TestWithParam<ReadingThreadsCase>
{
};

TEST_P(ReadingThreadsTest, StartsOnlyTheThreadsAllowed)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever limit the test run itself inherited must go first, or the case without a limit
    // would silently have one.
    environment.remove(u"OMP_THREAD_LIMIT"_s);
    if (GetParam().userLimit)
        environment.insert(u"OMP_THREAD_LIMIT"_s, QString::fromLatin1(GetParam().userLimit));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TALMORA_TEXT_READING_PROBE), {});
    // False on a timeout and also when the probe could not be started, so the exit code below
    // belongs to a finished process.
    ASSERT_TRUE(probe.waitForFinished(60'000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    // The lines read, then the threads the reading started.
    const QList<QByteArray> printed = probe.readAllStandardOutput().trimmed().split(' ');
    // Has to stop the test here, because the lines below index both entries.
    ASSERT_EQ(printed.size(), 2);
    // A probe that read nothing might start no threads either, and the expected 0 would then prove
    // nothing.
    EXPECT_GT(printed[0].toInt(), 0) << "nothing was read";
    EXPECT_EQ(printed[1].toInt(), GetParam().startedThreads);
}

INSTANTIATE_TEST_SUITE_P(TextRecognizer, ReadingThreadsTest,
                         ::testing::ValuesIn(kReadingThreadsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScreenshotReaderTest, AspectFollowsTheOrientation)
{
    QImage image(1170, 2532, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Height over width, 2532 / 1170 = 2.164, the tall format for which the transcriber drops
    // lines at the top and bottom.
    EXPECT_NEAR(*ScreenshotReader::imageAspect(test::encoded(image)), 2532.0 / 1170.0, 1e-9);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
    // The stored pixels have the same sides as before, but the orientation flag swaps them: 1170 /
    // 2532 = 0.462. The aspect must match the picture as it is shown, or upright screenshots would
    // be judged as wide ones.
    EXPECT_NEAR(*ScreenshotReader::imageAspect(buffer.data()), 1170.0 / 2532.0, 1e-9);

    EXPECT_EQ(ScreenshotReader::imageAspect("not an image"), std::nullopt);
    EXPECT_EQ(ScreenshotReader::imageAspect(QByteArray()), std::nullopt);
}

TEST(ScreenshotReaderTest, OverlapRatio)
{
    // The shared area is 0.5 and both rectangles have area 1.
    EXPECT_DOUBLE_EQ(ScreenshotReader::overlapRatio(QRectF(0, 0, 1, 1), QRectF(0.5, 0, 1, 1)), 0.5);
    // The inner rectangle lies wholly inside, so the shared 0.25 is divided by the smaller area,
    // 0.25, and not by the larger, which would give 0.25. A short box within a long line therefore
    // counts as fully covered.
    EXPECT_DOUBLE_EQ(
        ScreenshotReader::overlapRatio(QRectF(0, 0, 1, 1), QRectF(0.25, 0.25, 0.5, 0.5)), 1.0);
    EXPECT_EQ(ScreenshotReader::overlapRatio(QRectF(0, 0, 1, 1), QRectF(2, 2, 1, 1)), 0.0);
    // An empty rectangle gives 0 instead of dividing zero by zero.
    EXPECT_EQ(ScreenshotReader::overlapRatio(QRectF(0, 0, 1, 1), QRectF(0.5, 0.5, 0, 0)), 0.0);
}

} // namespace
} // namespace talmora
