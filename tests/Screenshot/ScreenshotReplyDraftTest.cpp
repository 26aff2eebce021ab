/*
 * Drafts a screenshot reply for each table row and compares the whole request with one built by
 * hand. A row sets whether the image bytes decode and whether reading is skipped; the fixture puts
 * a fake recognizer with two fixed chat lines in place of the shared one, so the outcome depends
 * on those two flags alone.
 */
#include "Writing/ScreenshotReplyDraft.h"
#include "Screenshot/ChatPicture.h"
#include "WritingChoices/Prompts.h"
#include "fake/FakeTextRecognizer.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

struct DraftCase
{
    const char *name;
    bool readableImage;
    bool skipReading;
    // The conversation the request's text carries; none when the image goes instead.
    std::optional<QString> conversation;
};

const DraftCase kDraftCases[] = {
    {"skippedReadingSendsTheImage", true, true, std::nullopt},
    {"readableChatSendsTheConversation", true, false,
     u"them: are you coming tonight\nme: yes, at eight"_s},
    {"undecodableImageStillTravels", false, false, std::nullopt},
    {"undecodableImageWithSkippedReading", false, true, std::nullopt},
};

class ScreenshotReplyDraftTest : public testing::TestWithParam<DraftCase>
{
protected:
    void SetUp() override
    {
        // The boxes decide the speaker: x from 0.05 to 0.55 is expected as "them", x from 0.6 to
        // 0.95 as "me".
        m_recognizer.lines[u"en"_s] = {
            {u"are you coming tonight"_s, QRectF(0.05, 0.3, 0.5, 0.02), 0.9F},
            {u"yes, at eight"_s, QRectF(0.6, 0.4, 0.35, 0.02), 0.9F},
        };
        TextRecognizer::install(&m_recognizer);
    }
    // Runs before the fixture's members are destroyed, so the installed pointer never outlives the
    // recognizer.
    void TearDown() override { TextRecognizer::install(nullptr); }

    FakeTextRecognizer m_recognizer;
};

TEST_P(ScreenshotReplyDraftTest, CarriesTheConversationOrTheImage)
{
    const DraftCase &row = GetParam();
    // Blank, because the words come from the fake; the page only has to decode.
    QImage page(1170, 2532, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QByteArray image = row.readableImage ? test::encoded(page, "JPEG") : "not a picture"_ba;
    const std::optional<QString> gist = u"say yes"_s;

    const std::optional<TransformRequest> request = test::runTask(
        ScreenshotReplyDraft::request(image, ReplyIntent::agree, gist, SpokenLanguage::english(),
                                      row.skipReading, u"reply prompt"_s, u"around the cursor"_s),
        std::chrono::seconds(30));
    ASSERT_TRUE(request);

    TransformRequest expected;
    expected.text = Prompts::replyMessage(gist, ReplyIntent::agree, row.conversation);
    expected.instructions = u"reply prompt"_s;
    expected.context = u"around the cursor"_s;
    expected.screenshot = true;
    if (!row.conversation)
        expected.jpeg = image;
    EXPECT_EQ(*request, expected);
    if (row.conversation) {
        // The expected text comes from the same prompt function, so equality alone would miss a
        // conversation dropped there.
        EXPECT_TRUE(request->text.contains(*row.conversation));
    }
    // Only the row with a decodable image and reading allowed may reach the recognizer.
    EXPECT_EQ(m_recognizer.recognizedLanguages().isEmpty(), row.skipReading || !row.readableImage);
}

INSTANTIATE_TEST_SUITE_P(Screenshots, ScreenshotReplyDraftTest, testing::ValuesIn(kDraftCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
