/*
 * Runs a separate chat window process and checks pictures of it against a freshly drawn reference.
 * start finds the window by process id and title and keeps it in m_window, which bringToFront
 * needs, so start has to succeed first. The picture checks use only the fixed frame and the drawn
 * chat, not the running process.
 */
#include "App/ChatApplication.h"

#include "Screenshot/ChatPicture.h"

#include <QTest>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

const QString kTitle = u"Chat with Ada"_s;
const QString kJpegPrefix = u"data:image/jpeg;base64,"_s;
// What the JPEG's loss may change, as the mean difference of the channels, 0 to 255.
constexpr double kJpegLoss = 6.0;

// Both images must have the same size and not be empty: the second is read at the first's
// coordinates, and the sum is divided by the pixel count.
double meanDifference(const QImage &first, const QImage &second)
{
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels for each pixel: differences of 3, 0 and 3 throughout give a mean of 2.
    return total / (3.0 * a.width() * a.height());
}

} // namespace

ChatApplication::~ChatApplication()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10'000))
        m_process.kill();
    // Collects the process after a kill; after a terminate that worked it returns at once.
    m_process.waitForFinished(10'000);
}

bool ChatApplication::start(int timeoutMs)
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(TALMORA_CHAT_WINDOW),
                    {kTitle, QString::number(frame.x()), QString::number(frame.y()),
                     QString::number(frame.width()), QString::number(frame.height())});
    // Launching has its own limit of 20 s; timeoutMs covers only the wait for the window.
    if (!m_process.waitForStarted(20'000))
        return false;
    return QTest::qWaitFor(
        [&] {
            for (const X11Window &window : viewableWindows(m_process.processId()))
                if (window.title == kTitle)
                    m_window = window;
            return m_window.has_value();
        },
        timeoutMs);
}

bool ChatApplication::bringToFront(int timeoutMs) const
{
    if (!m_window || !requestActivation(m_window->id))
        return false;
    // The request alone does not prove the change, so the active window is polled until its id
    // matches.
    const bool active = QTest::qWaitFor(
        [&] {
            const std::optional<X11Window> front = activeWindow();
            return front && front->id == m_window->id;
        },
        timeoutMs);
    // The window manager's last drawing of the frame lands before the capture reads it.
    QTest::qWait(300);
    return active;
}

QString ChatApplication::listedName()
{
    return u"talmora_chat_window — "_s + kTitle;
}

QImage ChatApplication::fromJpegDataUrl(const QString &dataUrl)
{
    if (!dataUrl.startsWith(kJpegPrefix))
        return {};
    // Text after the prefix that does not decode to an image also gives a null image.
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(kJpegPrefix.size()).toLatin1()),
                            "JPEG");
}

::testing::AssertionResult ChatApplication::isWindowPicture(const QImage &picture)
{
    // The size is compared first because meanDifference relies on equal sizes. A null picture,
    // 0×0, fails here too.
    if (picture.size() != frame.size())
        return ::testing::AssertionFailure()
               << "a picture of " << picture.width() << "×" << picture.height()
               << ", not the window's " << frame.width() << "×" << frame.height();
    const double difference = meanDifference(picture, chatWithAda(frame.size()));
    // The limit itself fails: a mean of 5.9 passes and 6.0 does not.
    if (difference >= kJpegLoss)
        return ::testing::AssertionFailure()
               << "not the chat window's picture: a mean difference of " << difference;
    return ::testing::AssertionSuccess();
}

} // namespace talmora::test
