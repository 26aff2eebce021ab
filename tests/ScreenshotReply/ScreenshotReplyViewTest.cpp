#include "ScreenshotReply/ScreenshotReplyView.h"

#include "Model/StarterFixture.h"
#include "Pasteboard.h"
#include "Screenshot/ChatPicture.h"
#include "ScreenshotReply/ScreenshotImageArea.h"
#include "ScreenshotReply/ScreenshotIntake.h"
#include "Shared/SharedStore.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeWindowCapture.h"
#include "support/RunTask.h"
#include "support/WindowPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSemaphore>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

namespace Intake = ScreenshotIntake;

QImage chatImage(QSize size = {390, 844})
{
    return test::ChatPicture{{{ChatTranscript::Speaker::them, u"are you free tonight?"_s},
                              {ChatTranscript::Speaker::me, u"maybe, what's up?"_s}}}
        .draw()
        .scaled(size);
}

QByteArray png(QSize size = {390, 844})
{
    return test::encoded(chatImage(size), "PNG");
}

// The page on a signed-in model that allows sharing and screenshot replies, with a fake
// clipboard and window capture.
class ScreenshotPage : public test::StarterFixture
{
protected:
    ScreenshotPage() { Pasteboard::install(&clipboard); }
    ~ScreenshotPage() override
    {
        delete page.data();
        Pasteboard::install(nullptr);
    }

    void SetUp() override
    {
        StarterFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    ScreenshotReplyView &open(bool screenshotConsent = true)
    {
        if (!model) {
            readyModel();
            model->store()->setScreenshotConsent(screenshotConsent);
        }
        model->setShowingScreenshot(true);
        delete page.data();
        page = new ScreenshotReplyView(*model, nullptr, capture);
        page->show();
        settle();
        return *page;
    }

    // Lets the decodes of accepted images finish and their results land.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return path;
    }

    template <typename T> T *find(const QString &name) const { return page->findChild<T *>(name); }
    ScreenshotImageArea *imageArea() const { return page->findChild<ScreenshotImageArea *>(); }
    QAbstractButton *button(const QString &title) const
    {
        for (QAbstractButton *candidate : page->findChildren<QAbstractButton *>())
            if (candidate->text() == title)
                return candidate;
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    bool enabled(const QString &title) const
    {
        const QAbstractButton *found = button(title);
        return found && found->isEnabled();
    }
    QString shown(const QString &name) const
    {
        const auto *label = find<QLabel>(name);
        return label && label->isVisible() ? label->text() : u"<hidden>"_s;
    }
    QComboBox *windowPicker() const { return find<QComboBox>(u"mac.screenshot.window"_s); }
    // The stored JPEG's picture size.
    QSize storedSize() const
    {
        return model->screenshotData() ? QImage::fromData(*model->screenshotData()).size()
                                       : QSize();
    }

    static ShareableWindow chatWindow(quint64 id, qint64 process, QSize size = {420, 760})
    {
        return {id, QRect(QPoint(40, 30), size), u"Ada"_s, process, u"Chat"_s};
    }

    // Lists two windows of other applications and one of this process, and chooses the chat.
    void listAndChooseTheChat()
    {
        page->loadWindows();
        ASSERT_TRUE(capture.answerListing(QList<ShareableWindow>{
            chatWindow(11, 900), chatWindow(12, QCoreApplication::applicationPid()),
            chatWindow(13, 901, {800, 600})}));
        windowPicker()->setCurrentIndex(1);
        settle();
    }

    FakePasteboard clipboard;
    FakeWindowCapture capture;
    QTemporaryDir folder;
    QPointer<ScreenshotReplyView> page;
};

TEST_F(ScreenshotPage, StartsWithTheDropZoneAndGenerateDisabled)
{
    ScreenshotReplyView &view = open();
    EXPECT_EQ(view.windowTitle(), u"reply from a screenshot"_s);
    EXPECT_EQ(view.width(), 610);
    EXPECT_FALSE(imageArea()->showsPreview());
    EXPECT_EQ(imageArea()->accessibleName(), u"drop a screenshot here"_s);
    EXPECT_FALSE(enabled(u"generate reply"_s));
    EXPECT_TRUE(enabled(u"choose a window…"_s));
    EXPECT_FALSE(windowPicker()->isVisible());
    EXPECT_EQ(view.intent(), ReplyIntent::reply);
    const auto *kinds = find<QComboBox>(u"mac.screenshot.intent"_s);
    QStringList labels;
    for (int i = 0; i < kinds->count(); ++i)
        labels.append(kinds->itemText(i));
    EXPECT_EQ(labels, (QStringList{u"reply"_s, u"flirt"_s, u"opener"_s, u"negotiate"_s,
                                   u"decline"_s, u"agree"_s, u"apologize"_s, u"ask"_s}));
    const auto *instructions = find<QLineEdit>(u"mac.screenshot.instructions"_s);
    ASSERT_TRUE(instructions);
    EXPECT_EQ(instructions->accessibleName(), u"reply instructions, optional"_s);
    EXPECT_EQ(instructions->placeholderText(), u"what should your reply say?"_s);
    EXPECT_EQ(shown(u"mac.screenshot.problem"_s), u"<hidden>"_s);
}

// The file chooser offers PNG and JPEG, and HEIC only where an image plugin reads it; the chosen
// file becomes the preview and allows generating.
TEST_F(ScreenshotPage, AChosenFileBecomesThePreview)
{
    const QStringList types = ScreenshotReplyView::openPanelTypes();
    EXPECT_TRUE(types.contains(u"image/png"_s) && types.contains(u"image/jpeg"_s));
    EXPECT_EQ(types.contains(u"image/heic"_s),
              QImageReader::supportedMimeTypes().contains("image/heic"));

    ScreenshotReplyView &view = open();
    const QString path = file(u"chat.png"_s, png());
    view.chooseImage();
    auto *panel = view.findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->nameFilters().join(u' ').contains(u"*.png"_s));
    EXPECT_TRUE(panel->nameFilters().join(u' ').contains(u"*.jpg"_s));
    panel->selectFile(path);
    static_cast<QDialog *>(panel)->accept();
    settle();

    EXPECT_EQ(storedSize(), QSize(390, 844));
    EXPECT_TRUE(imageArea()->showsPreview());
    EXPECT_EQ(imageArea()->accessibleName(), u"selected screenshot preview"_s);
    EXPECT_LE(imageArea()->height(), 220);
    EXPECT_TRUE(enabled(u"generate reply"_s));
}

// The consent switch renews the page's imports: a file chosen across it is dropped.
TEST_F(ScreenshotPage, AFileChosenAcrossAConsentSwitchIsDropped)
{
    ScreenshotReplyView &view = open();
    view.chooseImage();
    QPointer<QFileDialog> panel = view.findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    view.switchConsent(true);
    panel->selectFile(file(u"chat.png"_s, png()));
    static_cast<QDialog *>(panel)->accept();
    settle();
    EXPECT_FALSE(model->screenshotData());
}

struct BadFile
{
    const char *name;
    std::function<QString(const QTemporaryDir &)> make;
    QLatin1StringView problem;
};

const BadFile kBadFiles[] = {
    {"tooLarge",
     [](const QTemporaryDir &dir) {
         QFile file(dir.filePath(u"huge.png"_s));
         return file.open(QIODevice::WriteOnly) && file.resize(Intake::largestImageBytes + 1)
                    ? file.fileName()
                    : QString();
     },
     Intake::tooLargeText},
    {"fifo",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"pipe.png"_s);
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
     },
     Intake::cannotOpenText},
    {"procFile", [](const QTemporaryDir &) { return u"/proc/self/maps"_s; }, Intake::tooLargeText},
    {"notAnImage",
     [](const QTemporaryDir &dir) {
         QFile file(dir.filePath(u"notes.txt"_s));
         return file.open(QIODevice::WriteOnly) && file.write("see you at eight") > 0
                    ? file.fileName()
                    : QString();
     },
     Intake::unreadableText},
    {"undecodable",
     [](const QTemporaryDir &dir) {
         QByteArray bytes = png();
         for (qsizetype i = 64; i < bytes.size(); ++i)
             bytes[i] = char(i * 13);
         QFile file(dir.filePath(u"broken.png"_s));
         return file.open(QIODevice::WriteOnly) && file.write(bytes) > 0 ? file.fileName()
                                                                         : QString();
     },
     Intake::unreadableText},
};

class ScreenshotPageBadFile : public ScreenshotPage, public testing::WithParamInterface<BadFile>
{
};

// A refused file shows its text and keeps the image chosen before.
TEST_P(ScreenshotPageBadFile, ShowsWhyAndKeepsTheEarlierImage)
{
    ScreenshotReplyView &view = open();
    view.importFile(file(u"chat.png"_s, png()));
    settle();
    const std::optional<QByteArray> earlier = model->screenshotData();
    ASSERT_TRUE(earlier);
    const QString path = GetParam().make(folder);
    ASSERT_FALSE(path.isEmpty());

    // Dropped as a file, as from a file manager.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(view.handleDrop(dropped));
    settle();
    EXPECT_EQ(view.problem(), QString(GetParam().problem));
    EXPECT_EQ(shown(u"mac.screenshot.problem"_s), GetParam().problem);
    EXPECT_EQ(model->screenshotData(), earlier);
    EXPECT_TRUE(imageArea()->showsPreview());
}

INSTANTIATE_TEST_SUITE_P(Files, ScreenshotPageBadFile, testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// A drop takes the first file only; without a file it takes PNG data, else JPEG data; data of
// neither kind is not a drop for the page.
TEST_F(ScreenshotPage, ADropTakesTheFirstFileOrTheImageData)
{
    ScreenshotReplyView &view = open();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file(u"tall.png"_s, png({390, 844}))),
                   QUrl::fromLocalFile(file(u"wide.png"_s, png({800, 400}))),
                   QUrl::fromLocalFile(file(u"square.png"_s, png({500, 500})))});
    EXPECT_TRUE(view.handleDrop(files));
    settle();
    EXPECT_EQ(storedSize(), QSize(390, 844));

    QMimeData pngData;
    pngData.setData(u"image/png"_s, png({800, 400}));
    EXPECT_TRUE(view.handleDrop(pngData));
    settle();
    EXPECT_EQ(storedSize(), QSize(800, 400));

    QMimeData jpegData;
    jpegData.setData(u"image/jpeg"_s, test::encoded(chatImage({600, 300}), "JPEG"));
    EXPECT_TRUE(view.handleDrop(jpegData));
    settle();
    EXPECT_EQ(storedSize(), QSize(600, 300));

    // Offered as PNG, but its owner gives no bytes: nothing changes, nothing is said.
    QMimeData emptyPng;
    emptyPng.setData(u"image/png"_s, QByteArray());
    EXPECT_TRUE(view.handleDrop(emptyPng));
    settle();
    EXPECT_EQ(storedSize(), QSize(600, 300));
    EXPECT_FALSE(view.problem());

    // A picture from a browser: its web address and its pixels; the address alone changes
    // nothing.
    QMimeData webPicture;
    webPicture.setUrls({QUrl(u"https://example.com/chat.png"_s)});
    webPicture.setData(u"image/png"_s, png({700, 350}));
    EXPECT_TRUE(view.handleDrop(webPicture));
    settle();
    EXPECT_EQ(storedSize(), QSize(700, 350));
    QMimeData webAddress;
    webAddress.setUrls({QUrl(u"https://example.com/chat.png"_s)});
    EXPECT_TRUE(view.handleDrop(webAddress));
    settle();
    EXPECT_EQ(storedSize(), QSize(700, 350));
    EXPECT_FALSE(view.problem());

    QMimeData text;
    text.setText(u"see you"_s);
    EXPECT_FALSE(view.handleDrop(text));
}

// A large accepted image is decoded while the window goes on answering: the page says it is
// reading the image and keeps "generate reply" off, and a timer fires before the image lands.
TEST_F(ScreenshotPage, TheWindowKeepsAnsweringWhileALargeImageDecodes)
{
    ScreenshotReplyView &view = open();
    QMimeData dropped;
    dropped.setData(u"image/png"_s, png({5000, 3000}));
    bool fired = false;
    bool landedFirst = true;
    QTimer::singleShot(0, &view, [&] {
        fired = true;
        landedFirst = model->screenshotData().has_value();
    });

    ASSERT_TRUE(view.handleDrop(dropped));
    EXPECT_TRUE(view.decoding());
    EXPECT_FALSE(model->screenshotData());
    EXPECT_EQ(imageArea()->accessibleName(), ScreenshotImageArea::readingText.toString());
    EXPECT_FALSE(enabled(u"generate reply"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }));
    EXPECT_FALSE(landedFirst) << "the image was decoded on the window's thread";

    settle();
    EXPECT_FALSE(view.decoding());
    EXPECT_EQ(storedSize().width(), 1280);
    EXPECT_TRUE(imageArea()->showsPreview());
    EXPECT_TRUE(enabled(u"generate reply"_s));
}

struct LateDecode
{
    const char *name;
    // What happens on the page after the decode has finished and before its result lands.
    std::function<void(ScreenshotReplyView &)> then;
    std::optional<QLatin1StringView> problem;
};

const LateDecode kLateDecodes[] = {
    {"newerImage",
     [](ScreenshotReplyView &view) {
         QMimeData broken;
         broken.setData(u"image/png"_s, "not a picture");
         view.handleDrop(broken);
     },
     Intake::unreadableText},
    {"consentSwitch", [](ScreenshotReplyView &view) { view.switchConsent(true); }, std::nullopt},
};

class ScreenshotPageLateDecode : public ScreenshotPage,
                                 public testing::WithParamInterface<LateDecode>
{
};

// A decode whose result comes back after a newer image or a reset is dropped: the newer image
// alone decides what the page keeps and says.
TEST_P(ScreenshotPageLateDecode, IsDropped)
{
    ScreenshotReplyView &view = open();
    QMimeData chat;
    chat.setData(u"image/png"_s, png());
    ASSERT_TRUE(view.handleDrop(chat));
    // Decoded, its result waiting for the window's thread.
    QThreadPool::globalInstance()->waitForDone();
    GetParam().then(view);
    settle();
    EXPECT_FALSE(model->screenshotData());
    EXPECT_FALSE(view.decoding());
    EXPECT_EQ(view.problem(),
              GetParam().problem ? std::optional<QString>(*GetParam().problem) : std::nullopt);
    EXPECT_EQ(imageArea()->accessibleName(), QString(ScreenshotImageArea::dropText));
}

INSTANTIATE_TEST_SUITE_P(Decodes, ScreenshotPageLateDecode, testing::ValuesIn(kLateDecodes),
                         [](const auto &info) { return std::string(info.param.name); });

// Keeps the worker threads busy until released, so that work the page hands them waits.
class HeldWorkers
{
public:
    HeldWorkers() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->waitForDone();
        pool->setMaxThreadCount(1);
        pool->start([this] { m_held.acquire(); });
    }
    ~HeldWorkers()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void release()
    {
        if (std::exchange(m_released, true))
            return;
        m_held.release();
    }

private:
    int m_threads = 0;
    QSemaphore m_held;
    bool m_released = false;
};

constexpr QRgb intakeRed = 0xFFE02020;
constexpr QRgb intakeGreen = 0xFF20C040;
constexpr QSize intakeSize{400, 300};

QImage filledImage(QRgb colour)
{
    QImage image(intakeSize, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ScreenshotPageIntake : public ScreenshotPage
{
protected:
    // The stored image's colour in its middle, near the given one.
    bool storedIs(QRgb colour) const
    {
        if (!model->screenshotData())
            return false;
        const QColor stored = QImage::fromData(*model->screenshotData()).pixelColor(200, 150);
        const QColor wanted(colour);
        return std::abs(stored.red() - wanted.red()) < 24 &&
               std::abs(stored.green() - wanted.green()) < 24 &&
               std::abs(stored.blue() - wanted.blue()) < 24;
    }
};

// A file of up to 32 MB is read by the worker, not the window: the page answers at once, and the
// bytes taken are the file's when the worker reads it.
TEST_F(ScreenshotPageIntake, AFileIsReadOffTheWindowsThread)
{
    ScreenshotReplyView &view = open();
    const QString path = file(u"chat.png"_s, test::encoded(filledImage(intakeRed), "PNG"));
    HeldWorkers workers;
    view.importFile(path);
    EXPECT_TRUE(view.decoding());
    EXPECT_EQ(imageArea()->accessibleName(), ScreenshotImageArea::readingText.toString());
    file(u"chat.png"_s, test::encoded(filledImage(intakeGreen), "PNG"));
    workers.release();
    settle();
    EXPECT_TRUE(storedIs(intakeGreen)) << "the file was read on the window's thread";
    EXPECT_FALSE(view.decoding());
}

// A captured window is turned into PNG by the worker: the window's thread only hands the pixels
// on, so the pixels taken are those there when the worker converts them.
TEST_F(ScreenshotPageIntake, ACaptureIsConvertedOffTheWindowsThread)
{
    ScreenshotReplyView &view = open();
    view.loadWindows();
    ASSERT_TRUE(capture.answerListing(QList<ShareableWindow>{chatWindow(14, 901, intakeSize)}));
    windowPicker()->setCurrentIndex(1);
    button(u"capture selected window"_s)->click();
    // The capture's pixels stay in this buffer, which every copy of the image shares.
    std::vector<QRgb> pixels(std::size_t(intakeSize.width() * intakeSize.height()), intakeRed);
    const QImage captured(reinterpret_cast<const uchar *>(pixels.data()), intakeSize.width(),
                          intakeSize.height(), QImage::Format_RGB32);
    HeldWorkers workers;
    ASSERT_TRUE(capture.answerCapture(captured));
    EXPECT_TRUE(view.decoding());
    std::ranges::fill(pixels, intakeGreen);
    workers.release();
    settle();
    EXPECT_TRUE(storedIs(intakeGreen)) << "the capture was converted on the window's thread";
    EXPECT_FALSE(view.loading());
}

// A file the worker cannot read says so, and only while it is the latest image.
TEST_F(ScreenshotPageIntake, AnUnreadableFileSaysSoUnlessANewerImageCame)
{
    ScreenshotReplyView &view = open();
    view.importFile(folder.filePath(u"missing.png"_s));
    settle();
    EXPECT_EQ(view.problem(), QString(Intake::cannotOpenText));

    HeldWorkers workers;
    view.importFile(folder.filePath(u"missing.png"_s));
    QMimeData chat;
    chat.setData(u"image/png"_s, test::encoded(filledImage(intakeGreen), "PNG"));
    ASSERT_TRUE(view.handleDrop(chat));
    workers.release();
    settle();
    EXPECT_EQ(view.problem(), std::nullopt);
    EXPECT_TRUE(storedIs(intakeGreen));
}

TEST_F(ScreenshotPage, PasteTakesPngThenTiffAndSaysWhenTheClipboardHasNoImage)
{
    ScreenshotReplyView &view = open();
    clipboard.copy(FakePasteboard::text(u"just words"_s));
    view.pasteImage();
    settle();
    EXPECT_EQ(shown(u"mac.screenshot.problem"_s), Intake::noClipboardImageText);
    EXPECT_FALSE(model->screenshotData());

    // The picture's own bytes tell its format; TIFF decoding needs Qt's extra image plugins.
    const QByteArray tiff = QImageWriter::supportedImageFormats().contains("tiff")
                                ? test::encoded(chatImage({300, 600}), "TIFF")
                                : png({300, 600});
    clipboard.copy({{{u"image/tiff"_s, tiff}}});
    view.pasteImage();
    settle();
    EXPECT_EQ(storedSize(), QSize(300, 600));
    EXPECT_EQ(shown(u"mac.screenshot.problem"_s), u"<hidden>"_s);

    clipboard.copy({{{u"image/tiff"_s, tiff}, {u"image/png"_s, png({700, 350})}}});
    view.pasteImage();
    settle();
    EXPECT_EQ(storedSize(), QSize(700, 350));
}

// "choose a window…" lists the other applications' windows; the chosen one is captured at its
// size, becomes the image, and the picker goes away until the windows are listed again.
TEST_F(ScreenshotPage, ACapturedWindowBecomesTheImage)
{
    ScreenshotReplyView &view = open();
    view.loadWindows();
    EXPECT_TRUE(view.loading());
    EXPECT_FALSE(enabled(u"choose a window…"_s));
    ASSERT_TRUE(capture.answerListing(QList<ShareableWindow>{
        chatWindow(11, 900), chatWindow(12, QCoreApplication::applicationPid()),
        chatWindow(13, 901, {100, 600}), chatWindow(14, 901, {800, 600})}));
    EXPECT_FALSE(view.loading());
    ASSERT_TRUE(windowPicker()->isVisible());
    QStringList rows;
    for (int i = 0; i < windowPicker()->count(); ++i)
        rows.append(windowPicker()->itemText(i));
    EXPECT_EQ(rows, (QStringList{u"choose a window"_s, u"Chat — Ada"_s, u"Chat — Ada"_s}));
    EXPECT_FALSE(enabled(u"capture selected window"_s));

    windowPicker()->setCurrentIndex(2);
    EXPECT_EQ(view.selectedWindow(), 14u);
    EXPECT_TRUE(enabled(u"capture selected window"_s));
    button(u"capture selected window"_s)->click();
    EXPECT_TRUE(view.loading());
    EXPECT_FALSE(enabled(u"generate reply"_s));
    EXPECT_FALSE(enabled(u"capture selected window"_s));
    ASSERT_EQ(capture.captureRequests().size(), 1);
    EXPECT_EQ(capture.captureRequests().first().windowID, 14u);
    EXPECT_EQ(capture.captureRequests().first().size, QSize(800, 600));
    ASSERT_TRUE(capture.answerCapture(chatImage({800, 600})));
    settle();

    EXPECT_EQ(storedSize(), QSize(800, 600));
    EXPECT_FALSE(view.loading());
    EXPECT_TRUE(view.windows().isEmpty());
    EXPECT_FALSE(windowPicker()->isVisible());
    EXPECT_TRUE(enabled(u"generate reply"_s));
}

struct CaptureFailure
{
    const char *name;
    bool listing;
    WindowCapture::Failure failure;
    QLatin1StringView problem;
};

const CaptureFailure kCaptureFailures[] = {
    {"listingRefused", true, WindowCapture::Failure::failed, Intake::listingFailedText},
    {"listingWithoutX", true, WindowCapture::Failure::unavailable, Intake::captureUnavailableText},
    {"captureFailed", false, WindowCapture::Failure::failed, Intake::captureFailedText},
    {"captureWithoutX", false, WindowCapture::Failure::unavailable, Intake::captureUnavailableText},
};

class ScreenshotPageCaptureFailure : public ScreenshotPage,
                                     public testing::WithParamInterface<CaptureFailure>
{
};

// A failed listing or capture says why and leaves the window picker as it was.
TEST_P(ScreenshotPageCaptureFailure, SaysWhyAndKeepsThePicker)
{
    ScreenshotReplyView &view = open();
    ASSERT_NO_FATAL_FAILURE(listAndChooseTheChat());
    if (GetParam().listing) {
        view.loadWindows();
        ASSERT_TRUE(capture.answerListing(std::unexpected(GetParam().failure)));
    } else {
        view.captureSelectedWindow();
        ASSERT_TRUE(capture.answerCapture(std::unexpected(GetParam().failure)));
    }
    EXPECT_EQ(shown(u"mac.screenshot.problem"_s), GetParam().problem);
    EXPECT_FALSE(view.loading());
    EXPECT_EQ(view.windows().size(), 2);
    EXPECT_TRUE(windowPicker()->isVisible());
    EXPECT_FALSE(model->screenshotData());
}

INSTANTIATE_TEST_SUITE_P(Capture, ScreenshotPageCaptureFailure, testing::ValuesIn(kCaptureFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// Closing the page while a capture runs: neither its picture nor its failure lands anywhere,
// not on the next showing either.
TEST_F(ScreenshotPage, ACaptureThatEndsAfterThePageClosedWritesNothing)
{
    ScreenshotReplyView &view = open();
    ASSERT_NO_FATAL_FAILURE(listAndChooseTheChat());
    view.captureSelectedWindow();
    view.captureSelectedWindow();
    ASSERT_EQ(capture.waitingCaptures(), 2);
    view.cancel();
    EXPECT_FALSE(view.isVisible());
    // As the main window does once the page has finished.
    delete page.data();
    settle();

    ScreenshotReplyView &reopened = open();
    EXPECT_TRUE(capture.answerCapture(std::unexpected(WindowCapture::Failure::failed)));
    EXPECT_TRUE(capture.answerCapture(chatImage({800, 600})));
    EXPECT_FALSE(model->screenshotData());
    EXPECT_FALSE(reopened.problem());
    EXPECT_FALSE(reopened.loading());
}

// Switching the consent while a capture runs drops its picture; loading still ends.
TEST_F(ScreenshotPage, SwitchingTheConsentDropsACaptureThatIsRunning)
{
    ScreenshotReplyView &view = open();
    ASSERT_NO_FATAL_FAILURE(listAndChooseTheChat());
    view.captureSelectedWindow();
    view.switchConsent(true);
    ASSERT_TRUE(capture.answerCapture(chatImage({800, 600})));
    EXPECT_FALSE(model->screenshotData());
    EXPECT_FALSE(view.loading());
}

TEST_F(ScreenshotPage, SwitchingTheConsentOffRemovesTheImageAndOnNeedsAISharing)
{
    ScreenshotReplyView &view = open();
    auto *toggle = find<QAbstractButton>(u"mac.screenshot.consent"_s);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->accessibleName(), u"let talmora send this image to OpenAI"_s);
    EXPECT_TRUE(toggle->isChecked());
    view.importFile(file(u"chat.png"_s, png()));
    settle();
    ASSERT_TRUE(imageArea()->showsPreview());

    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(model->store()->hasScreenshotConsent());
    EXPECT_FALSE(model->screenshotData());
    EXPECT_FALSE(imageArea()->showsPreview());

    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(model->store()->hasScreenshotConsent());

    model->setConsent(false);
    toggle->click();
    toggle->click();
    settle();
    EXPECT_FALSE(model->store()->hasScreenshotConsent());
    EXPECT_FALSE(toggle->isChecked()) << "on without AI sharing";
}

// The switch throws away a screenshot reply that is being drafted, and nothing else: a
// dictation running beside the page goes on, still valid.
TEST_F(ScreenshotPage, SwitchingTheConsentDiscardsOnlyARunningScreenshotReply)
{
    ScreenshotReplyView &view = open();
    model->startDictation(false);
    ASSERT_EQ(operations.listened.size(), 1);
    operations.setPhase(Operations::Phase::listening);
    // Signing in has cancelled before.
    const int quietCancels = operations.quietCancels;
    const int cancels = operations.cancels;
    view.switchConsent(false);
    view.switchConsent(true);
    EXPECT_EQ(operations.quietCancels, quietCancels);
    EXPECT_EQ(operations.cancels, cancels);
    ASSERT_TRUE(operations.listened.first().isValid);
    EXPECT_TRUE(operations.listened.first().isValid());
    operations.setPhase(Operations::Phase::atRest);

    view.importFile(file(u"chat.png"_s, png()));
    settle();
    view.generate();
    ASSERT_EQ(operations.processed.size(), 1);
    ScreenshotReplyView &reopened = open();
    reopened.switchConsent(true);
    EXPECT_EQ(operations.quietCancels, quietCancels + 1);
    EXPECT_EQ(operations.cancels, cancels);
}

// The page hands the kind and the instructions exactly as typed; the model takes the image
// before the page's closing clears it, and the reply's request carries it.
TEST_F(ScreenshotPage, GenerateHandsTheChoicesToTheModelAndCloses)
{
    ScreenshotReplyView &view = open();
    view.importFile(file(u"chat.png"_s, png()));
    settle();
    const QByteArray jpeg = *model->screenshotData();
    find<QComboBox>(u"mac.screenshot.intent"_s)->setCurrentIndex(5);
    auto *instructions = find<QLineEdit>(u"mac.screenshot.instructions"_s);
    instructions->setFocus();
    QTest::keyClicks(instructions, u"   "_s);
    QTest::keyClick(instructions, Qt::Key_Return);
    EXPECT_TRUE(operations.processed.isEmpty()) << "Return started a reply";
    EXPECT_EQ(view.gist(), u"   "_s);
    EXPECT_EQ(view.intent(), ReplyIntent::agree);

    button(u"generate reply"_s)->click();
    settle();
    EXPECT_FALSE(view.isVisible()) << "the page stayed";
    EXPECT_FALSE(model->showingScreenshot());
    EXPECT_FALSE(model->screenshotData());
    ASSERT_EQ(operations.processed.size(), 1);
    const OperationRequest &request = operations.processed.first();
    ASSERT_TRUE(request.transform);
    test::runTask(request.transform(request.source, *request.instructions, std::nullopt));
    ASSERT_EQ(replyInputs.size(), 1);
    EXPECT_EQ(replyInputs.first().image, jpeg);
    EXPECT_EQ(replyInputs.first().intent, ReplyIntent::agree);
    EXPECT_EQ(replyInputs.first().gist, u"   "_s);

    // Made afresh: the drop zone, no instructions, "reply".
    ScreenshotReplyView &reopened = open();
    EXPECT_FALSE(imageArea()->showsPreview());
    EXPECT_TRUE(find<QLineEdit>(u"mac.screenshot.instructions"_s)->text().isEmpty());
    EXPECT_EQ(reopened.intent(), ReplyIntent::reply);
}

TEST_F(ScreenshotPage, WithoutTheConsentsGeneratingKeepsThePageAndSaysWhy)
{
    open(false);
    page->importFile(file(u"chat.png"_s, png()));
    settle();
    EXPECT_TRUE(enabled(u"generate reply"_s)) << "the consent takes no part in the enabling";
    button(u"generate reply"_s)->click();
    settle();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(model->screenshotData());
    EXPECT_EQ(shown(u"mac.screenshot.message"_s),
              u"allow AI sharing and screenshot replies before generating."_s);
    EXPECT_TRUE(operations.processed.isEmpty());
}

TEST_F(ScreenshotPage, AnOperationRunningElsewhereKeepsGenerateDisabled)
{
    ScreenshotReplyView &view = open();
    view.importFile(file(u"chat.png"_s, png()));
    settle();
    operations.setPhase(Operations::Phase::listening);
    model->operationStateChanged(Operations::Phase::listening);
    EXPECT_FALSE(enabled(u"generate reply"_s));
    operations.setPhase(Operations::Phase::atRest);
    model->operationStateChanged(Operations::Phase::atRest);
    EXPECT_TRUE(enabled(u"generate reply"_s));
}

TEST_F(ScreenshotPage, EscapeClosesThePageAndClearsTheImage)
{
    ScreenshotReplyView &view = open();
    view.importFile(file(u"chat.png"_s, png()));
    settle();
    ASSERT_TRUE(model->screenshotData());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(model->showingScreenshot());
    EXPECT_FALSE(model->screenshotData());
}

// The page empty and with a chat screenshot, in the light and the dark appearance: no text is
// cut or too faint to read (scripts/pictures keeps the pictures).
TEST_F(ScreenshotPage, RendersInLightAndDark)
{
    const auto check = [](QWidget &page, const QString &name) {
        SCOPED_TRACE(name.toStdString());
        const QImage image =
            test::drawnImage(page, QApplication::palette().color(QPalette::Window));
        EXPECT_EQ(test::cutTexts(page), QStringList());
        EXPECT_EQ(test::faintTexts(page, image), QStringList());
        test::keepPicture(image, u"screenshot-page"_s, name);
    };
    for (const bool dark : {false, true}) {
        QApplication::setPalette(test::desktopPalette(dark));
        ScreenshotReplyView &view = open();
        const QString appearance = dark ? u"-dark"_s : u"-light"_s;
        check(view, u"empty"_s + appearance);
        view.importFile(file(u"chat.png"_s, png()));
        check(view, u"reading"_s + appearance);
        ASSERT_NO_FATAL_FAILURE(listAndChooseTheChat());
        view.switchConsent(true);
        model->setMessage(u"allow AI sharing and screenshot replies before generating."_s);
        view.importFile(file(u"notes.txt"_s, "not a picture"));
        settle();
        check(view, u"with-image"_s + appearance);
        view.reject();
        model->setMessage(std::nullopt);
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

} // namespace
} // namespace talmora
