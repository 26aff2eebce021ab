// The screenshot reply page's state and actions: the ways an image comes in, the currency of
// imports, the consent switch, generating and closing.
#include "ScreenshotReply/ScreenshotReplyView.h"

#include "Brand/Brand.h"
#include "Brand/SettingsKit.h"
#include "Model/AppModel.h"
#include "Pasteboard.h"
#include "ScreenshotReply/ScreenshotImageArea.h"
#include "ScreenshotReply/ScreenshotInstructionsField.h"
#include "ScreenshotReply/ScreenshotIntake.h"
#include "Shared/SharedStore.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QLatin1StringView pngType{"image/png"};
constexpr QLatin1StringView jpegType{"image/jpeg"};
constexpr QLatin1StringView tiffType{"image/tiff"};
constexpr QLatin1StringView heicType{"image/heic"};

// Turns captured pixels into file bytes so that a capture can take the same path as a dropped or
// pasted image. A null image fails to save and gives the capture's failure text.
std::expected<QByteArray, QString> pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::unexpected(QString(ScreenshotIntake::captureFailedText));
    return bytes;
}

// The worker's whole job once the bytes are read: a reader's failure passes through with its own
// text, and the limit is applied before the encoder spends memory on decoding. A capture's PNG is
// first measured here, as its size isn't known until it is made.
std::expected<QByteArray, QString> encodedBytes(const std::expected<QByteArray, QString> &bytes)
{
    if (!bytes)
        return std::unexpected(bytes.error());
    if (bytes->size() > ScreenshotIntake::largestImageBytes)
        return std::unexpected(QString(ScreenshotIntake::tooLargeText));
    return ScreenshotIntake::encodedImage(*bytes);
}

} // namespace

ScreenshotReplyView::ScreenshotReplyView(AppModel &model, QWidget *parent, WindowCapture &capture)
    : QDialog(parent), m_model(model), m_capture(capture)
{
    setObjectName(u"mac.screenshot"_s);
    setWindowTitle(u"reply from a screenshot"_s);
    setAcceptDrops(true);
    build();
    // The application's palette change is delivered to the application object, not to this dialog,
    // so the filter sits there.
    qApp->installEventFilter(this);
    connect(&m_model, &AppModel::screenshotDataChanged, this, &ScreenshotReplyView::refresh);
    connect(&m_model, &AppModel::messageChanged, this, &ScreenshotReplyView::refresh);
    connect(&m_model, &AppModel::busyChanged, this, &ScreenshotReplyView::refresh);
    connect(&m_model, &AppModel::consentChanged, this, &ScreenshotReplyView::refresh);
    connect(&m_model, &AppModel::changed, this, &ScreenshotReplyView::refresh);
    // When the model stops showing the page, the dialog closes through done. If done itself made
    // that change, m_gone is already set and the dialog isn't rejected a second time.
    connect(&m_model, &AppModel::showingScreenshotChanged, this, [this] {
        if (!m_model.showingScreenshot() && !m_gone)
            reject();
    });
    // This needs the widgets that build creates, so it has to come after it.
    refresh();
}

QStringList ScreenshotReplyView::openPanelTypes()
{
    QStringList types{QString(pngType), QString(jpegType)};
    if (QImageReader::supportedMimeTypes().contains(QByteArray(heicType.data(), heicType.size())))
        types.append(QString(heicType));
    return types;
}

ScreenshotReplyView::ImportStamp ScreenshotReplyView::stamp() const
{
    return {m_importID, m_model.permissionEpoch()};
}

// A new import id, a moved permission epoch or a hidden page each makes a stamp stale. Work that
// finishes later has to ask this before it changes the image or the window list.
bool ScreenshotReplyView::isCurrent(const ImportStamp &started) const
{
    return m_model.showingScreenshot() && m_importID == started.importID &&
           m_model.permissionEpoch() == started.permissionEpoch;
}

void ScreenshotReplyView::chooseImage()
{
    // Taken before the chooser opens, so switching the consent while it is open drops the file
    // picked in it.
    const ImportStamp started = stamp();
    QStringList patterns;
    const QMimeDatabase types;
    for (const QString &type : openPanelTypes())
        patterns.append(types.mimeTypeForName(type).globPatterns());
    auto *panel = new QFileDialog(this, u"choose image…"_s);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(u"images ("_s + patterns.join(u' ') + u')');
    connect(panel, &QFileDialog::fileSelected, this, [this, started](const QString &path) {
        if (!isCurrent(started) || path.isEmpty())
            return;
        importFile(path);
    });
    panel->open();
}

void ScreenshotReplyView::pasteImage()
{
    Pasteboard &clipboard = Pasteboard::general();
    // PNG is preferred and TIFF is the fallback; the problem line appears only when the clipboard
    // gives neither.
    std::optional<QByteArray> bytes = clipboard.data(0, QString(pngType));
    if (!bytes)
        bytes = clipboard.data(0, QString(tiffType));
    if (!bytes) {
        setProblem(QString(ScreenshotIntake::noClipboardImageText));
        return;
    }
    acceptImage(*bytes);
}

bool ScreenshotReplyView::handleDrop(const QMimeData &data)
{
    // The order matters: a local file wins over pixels carried with it, and PNG wins over JPEG.
    const bool hasImage = data.hasFormat(pngType) || data.hasFormat(jpegType);
    if (!data.hasUrls() && !hasImage)
        return false;
    if (data.hasUrls() && data.urls().constFirst().isLocalFile()) {
        importFile(data.urls().constFirst().toLocalFile());
        return true;
    }
    // A picture dragged from a browser brings its web address and, mostly, its pixels.
    if (!hasImage)
        return true;
    const QByteArray bytes = data.hasFormat(pngType) ? data.data(pngType) : data.data(jpegType);
    if (!bytes.isEmpty())
        acceptImage(bytes);
    return true;
}

void ScreenshotReplyView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // These are the kinds handleDrop takes, and the two tests should change together: Qt sends no
    // drop to a widget that has not accepted the drag.
    if (data && (data->hasUrls() || data->hasFormat(pngType) || data->hasFormat(jpegType)))
        event->acceptProposedAction();
}

void ScreenshotReplyView::dropEvent(QDropEvent *event)
{
    if (event->mimeData() && handleDrop(*event->mimeData()))
        event->acceptProposedAction();
}

void ScreenshotReplyView::loadWindows()
{
    // The stamp is taken before the request, so a change of consent while the desktop answers
    // makes the list stale.
    const ImportStamp started = stamp();
    setLoading(true);
    // The page may be gone when the answer comes.
    QPointer<ScreenshotReplyView> self(this);
    m_capture.shareableWindows([self, started](WindowCapture::Listing listing) {
        if (self)
            self->finishListing(started, listing);
    });
}

void ScreenshotReplyView::finishListing(const ImportStamp &started,
                                        const WindowCapture::Listing &listing)
{
    if (!listing) {
        setProblem(QString(listing.error() == WindowCapture::Failure::unavailable
                               ? ScreenshotIntake::captureUnavailableText
                               : ScreenshotIntake::listingFailedText));
        setLoading(false);
        return;
    }
    // A stale list leaves the picker as it was, but the loading still has to end, or the window
    // buttons would stay disabled.
    if (!isCurrent(started)) {
        setLoading(false);
        return;
    }
    setWindows(ScreenshotIntake::offeredWindows(*listing, QCoreApplication::applicationPid()));
    setProblem(std::nullopt);
    setLoading(false);
}

void ScreenshotReplyView::captureSelectedWindow()
{
    const ImportStamp started = stamp();
    const auto chosen = std::find_if(m_windows.cbegin(), m_windows.cend(), [this](const auto &w) {
        return w.windowID == m_selectedWindow;
    });
    // With nothing chosen, or a choice that is no longer in the list, there is no window to
    // capture and the page stays as it is.
    if (chosen == m_windows.cend())
        return;
    setLoading(true);
    QPointer<ScreenshotReplyView> self(this);
    // The size passed is the one from the listing, not a fresh measurement.
    m_capture.captureWindow(chosen->windowID, chosen->frame.size(),
                            [self, started](WindowCapture::Capture capture) {
                                if (self)
                                    self->finishCapture(started, capture);
                            });
}

void ScreenshotReplyView::finishCapture(const ImportStamp &started,
                                        const WindowCapture::Capture &capture)
{
    if (!capture) {
        setProblem(QString(capture.error() == WindowCapture::Failure::unavailable
                               ? ScreenshotIntake::captureUnavailableText
                               : ScreenshotIntake::captureFailedText));
        setLoading(false);
        return;
    }
    if (!isCurrent(started)) {
        setLoading(false);
        return;
    }
    // A window's pixels become PNG on the worker, like any other image's bytes.
    decodeLater([image = *capture] { return pngBytes(image); });
    // The decode has begun by now, so m_decoding is set before m_loading is cleared. The other way
    // round, a refresh in between could enable "generate reply" for the previous image. The empty
    // list hides the window row.
    setWindows({});
    setLoading(false);
}

void ScreenshotReplyView::importFile(const QString &path)
{
    decodeLater([path] { return ScreenshotIntake::readFile(path); });
}

void ScreenshotReplyView::acceptImage(const QByteArray &bytes)
{
    // Bytes already in memory are measured at once, so an oversized image neither starts a worker
    // nor replaces a decode that is still running.
    if (bytes.size() > ScreenshotIntake::largestImageBytes) {
        setProblem(QString(ScreenshotIntake::tooLargeText));
        return;
    }
    decodeLater([bytes]() -> std::expected<QByteArray, QString> { return bytes; });
}

// Reading a file of up to 32 MB, converting a capture and decoding can take seconds and much
// memory: they run on a worker thread, and their result is an import that finishes later.
void ScreenshotReplyView::decodeLater(std::function<std::expected<QByteArray, QString>()> read)
{
    // Each image takes the next number. If a second image comes while number 1 is decoding,
    // m_decodes becomes 2: the result of 1 is ignored when it arrives, and the reading frame stays
    // until 2 is done.
    const DecodeStamp started{stamp(), ++m_decodes};
    setDecoding(true);
    QPointer<ScreenshotReplyView> self(this);
    QThreadPool::globalInstance()->start([self, started, read = std::move(read)] {
        // This runs on the worker, so it must not touch the page or the model; the reader has to
        // carry copies of what it needs.
        const std::expected<QByteArray, QString> jpeg = encodedBytes(read());
        // The application outlives the pool's work; the page may not.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, started, jpeg] {
                // The pointer is tested on the application's thread, where the page is also
                // destroyed, so the page can't vanish between the test and the call.
                if (self)
                    self->finishDecode(started, jpeg);
            },
            Qt::QueuedConnection);
    });
}

void ScreenshotReplyView::finishDecode(const DecodeStamp &started,
                                       const std::expected<QByteArray, QString> &jpeg)
{
    // A newer image's decode ends the waiting and decides the page's image.
    if (started.number != m_decodes)
        return;
    m_decoding = false;
    // The result is dropped, but the refresh is still needed to take the reading text off the
    // image area.
    if (!isCurrent(started.import)) {
        refresh();
        return;
    }
    // A failed import shows its text and leaves the image the model already holds.
    if (!jpeg) {
        setProblem(jpeg.error());
        return;
    }
    m_model.setScreenshotData(*jpeg);
    setProblem(std::nullopt);
}

// Imports still running are this page's own: a new import id drops them without touching the
// permissions that a dictation running beside the page depends on.
void ScreenshotReplyView::switchConsent(bool allowed)
{
    // Running listings, captures and decodes hold the old id, so isCurrent turns their results
    // away.
    m_importID = QUuid::createUuid();
    // The reading frame goes at once instead of waiting for a decode whose result will be dropped.
    m_decoding = false;
    m_model.switchScreenshotConsent(allowed);
    // The switch is set again from the store, so it shows the consent that was kept, whatever was
    // asked for.
    refresh();
}

void ScreenshotReplyView::generate()
{
    m_model.generateScreenshotReply(m_intent, m_gist);
}

// Nothing closes the dialog directly: the model's change signal reaches the constructor's handler,
// which rejects it and so leads to done.
void ScreenshotReplyView::cancel()
{
    m_model.setScreenshotData(std::nullopt);
    m_model.setShowingScreenshot(false);
}

// Escape, "cancel", a started reply and the main window's closing all end here: nothing of
// this showing reaches the next one.
void ScreenshotReplyView::done(int result)
{
    if (!m_gone) {
        // Set before the model is told, because that change signals back to this page while done
        // is still running. It also makes the cleanup happen once, however often done is called.
        m_gone = true;
        // The dialog may outlive its closing for a while, so the pointer test alone would not stop
        // late results; the new id does.
        m_importID = QUuid::createUuid();
        m_decoding = false;
        m_model.setScreenshotData(std::nullopt);
        if (m_model.showingScreenshot())
            m_model.setShowingScreenshot(false);
    }
    QDialog::done(result);
}

void ScreenshotReplyView::setProblem(const std::optional<QString> &text)
{
    m_problem = text;
    refresh();
}

void ScreenshotReplyView::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

void ScreenshotReplyView::setDecoding(bool decoding)
{
    m_decoding = decoding;
    refresh();
}

void ScreenshotReplyView::setWindows(const QList<ShareableWindow> &windows)
{
    m_windows = windows;
    // Clearing and filling the picker moves its current row; with the signals blocked, none of
    // these steps is heard as a choice by the user.
    const QSignalBlocker quiet(m_windowPicker);
    m_windowPicker->clear();
    m_windowPicker->addItem(u"choose a window"_s, QVariant::fromValue<quint64>(0));
    for (const ShareableWindow &window : m_windows)
        m_windowPicker->addItem(ScreenshotIntake::windowLabel(window),
                                QVariant::fromValue<quint64>(window.windowID));
    // The earlier choice is kept across a new listing. With windows 7 and 9 and 9 selected, the
    // rows hold 0, 7 and 9 and the search gives 2; if 9 is gone it gives -1, which becomes row 0,
    // "choose a window".
    const int kept = m_windowPicker->findData(QVariant::fromValue<quint64>(m_selectedWindow));
    m_windowPicker->setCurrentIndex(std::max(kept, 0));
    refresh();
}

// The setters and the model's signals all end here, so it must be able to run at any time after
// build and in any state. It works everything out from the model and the members instead of from
// what changed.
void ScreenshotReplyView::refresh()
{
    const std::optional<QByteArray> &data = m_model.screenshotData();
    m_imageArea->setImage(data ? QImage::fromData(*data) : QImage());
    m_imageArea->setReading(m_decoding);
    m_chooseWindow->setEnabled(!m_loading);
    m_windowRow->setVisible(!m_windows.isEmpty());
    m_captureWindow->setEnabled(m_selectedWindow != 0 && !m_loading);
    {
        // Showing the stored consent must not be taken for the user's own switching, which would
        // start another consent change.
        const QSignalBlocker quiet(m_consent);
        m_consent->setChecked(m_model.store()->hasScreenshotConsent());
    }
    m_problemLine->setVisible(m_problem.has_value());
    m_problemLine->setText(m_problem.value_or(QString()));
    m_messageLine->setVisible(m_model.message().has_value());
    m_messageLine->setText(m_model.message().value_or(QString()));
    // A model without operations counts as resting, so their absence doesn't block the button.
    const bool atRest = !m_model.operations() || m_model.operations()->isAtRest();
    // An image must be held and nothing may be running; otherwise a reply could be drafted from an
    // image that is about to be replaced.
    m_generate->setEnabled(data.has_value() && atRest && !m_loading && !m_decoding);
    // As tall as the elements shown need at the page's width: adjustSize would hold a window
    // to two thirds of the screen and squeeze the preview and the title.
    layout()->invalidate();
    // The height is fixed anew at each refresh because the image area, the window row and the two
    // text lines come, go and change size. The layout's cached sizes are dropped first, so that
    // the sum is made from the current ones.
    setFixedHeight(layout()->totalHeightForWidth(pageWidth));
}

bool ScreenshotReplyView::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees the events of its objects too, so the test for the
    // application itself keeps the recolouring to one run per change. Events are passed on
    // untouched.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        applyColours();
    return QDialog::eventFilter(watched, event);
}

} // namespace talmora
