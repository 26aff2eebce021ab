/*
 * Runs a small GTK or Qt program as a child process and mirrors its state from the lines it
 * prints. readReports() parses those lines and alone sets the focus flags and texts; the queries
 * call it before they answer, and the waits poll the queries while the event loop runs. Focus
 * needs two sources to agree: the child's own report and the desktop's active window. hasFocus()
 * also records the window id that activate() depends on.
 */
#include "support/TargetWindow.h"
#include "support/DesktopX11.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

TargetWindow::TargetWindow(Toolkit toolkit, const QString &title)
    : m_toolkit(toolkit), m_title(title)
{
}

TargetWindow::~TargetWindow()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asks politely first and kills after five seconds. The last wait lets a killed child end
        // before m_process is destroyed; for one already finished it returns at once.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
}

std::expected<std::unique_ptr<TargetWindow>, QString>
TargetWindow::start(Toolkit toolkit, const QString &title, const QString &text,
                    std::chrono::milliseconds timeout, Field field)
{
    // Owned from the start, so each error return below destroys the window and thereby stops the
    // child. The constructor is private, which rules out std::make_unique.
    std::unique_ptr<TargetWindow> window(new TargetWindow(toolkit, title));
    const QString program = toolkit == Toolkit::Gtk ? QStringLiteral(TALMORA_GTK_TEXT_TARGET)
                                                    : QStringLiteral(TALMORA_QT_TEXT_TARGET);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test process itself may run offscreen; GTK would also refuse the bridge without it.
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.remove(u"NO_AT_BRIDGE"_s);
    window->m_process.setProcessEnvironment(environment);
    window->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The window blocks once the pipe is full, and then answers the accessibility bus no more:
    // its reports are read whenever they come, not only when a caller asks.
    TargetWindow *reader = window.get();
    QObject::connect(&window->m_process, &QProcess::readyReadStandardOutput, &window->m_process,
                     [reader] { reader->readReports(); });
    // The text is passed even when empty, so that the field's kind, if any, is always the third
    // argument. A plain field adds none.
    QStringList arguments{title, text};
    if (field == Field::Password)
        arguments.append(u"password"_s);
    else if (field == Field::ReadOnly)
        arguments.append(u"readonly"_s);
    else if (field == Field::Two)
        arguments.append(u"two"_s);
    window->m_process.start(program, arguments);
    if (!window->m_process.waitForStarted(5000))
        return std::unexpected(program + u" did not start: "_s + window->m_process.errorString());
    if (!window->waitForFocus(timeout))
        return std::unexpected(u"the window \""_s + title + u"\" did not get the focus"_s);
    return window;
}

bool TargetWindow::hasFocus()
{
    readReports();
    if (!m_fieldFocused)
        return false;
    // The field's report alone is not enough: the active window must also belong to the child's
    // process.
    const auto active = activeWindow();
    if (!active || active->processId != processId())
        return false;
    // Kept after the focus is lost, because activate() needs it exactly then. It stays 0 until the
    // first success here.
    m_windowId = active->id;
    return true;
}

bool TargetWindow::activate(std::chrono::milliseconds timeout)
{
    if (m_windowId == 0)
        return false;
    // A busy window manager now and then passes over one request, as it would a person's
    // click: ask again each second until the focus arrives.
    const QDeadlineTimer deadline(timeout);
    // At least one request goes out, even with a timeout of zero. With 2500 ms and no focus, the
    // waits are about 1000, 1000 and 500 ms. A request that itself fails ends the loop without
    // another try.
    do {
        if (!requestActivation(m_windowId))
            return false;
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (waitForFocus(std::min(left, std::chrono::milliseconds(1000))))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

bool TargetWindow::waitForFocus(std::chrono::milliseconds timeout)
{
    // The flags keep their last values when the child exits, hence the check that it still runs.
    // An exited child does not cut the wait short.
    return QTest::qWaitFor([&] { return m_process.state() == QProcess::Running && hasFocus(); },
                           int(timeout.count()));
}

QString TargetWindow::text()
{
    readReports();
    return m_text;
}

bool TargetWindow::waitForText(const QString &expected, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return text() == expected; }, int(timeout.count()));
}

bool TargetWindow::focusSecondField(std::chrono::milliseconds timeout)
{
    // The child takes commands as lines on its standard input; the event loop run by the wait
    // below sends this one.
    m_process.write("focus 2\n");
    return QTest::qWaitFor(
        [&] {
            readReports();
            const auto active = activeWindow();
            // hasFocus() looks at the first field's flag, so the same test is made here with the
            // second's.
            return m_secondFocused && active && active->processId == processId();
        },
        int(timeout.count()));
}

QString TargetWindow::secondText()
{
    readReports();
    return m_secondText;
}

void TargetWindow::readReports()
{
    // The pipe may deliver half a line, which waits in m_pending for its end. "text SGk=\nfoc"
    // sets the text to "Hi" and leaves "foc".
    m_pending += m_process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // Texts come in Base64, so one with line breaks still fits a line. Of several reports the
        // last counts, and unknown lines are dropped.
        if (line == "focused")
            m_fieldFocused = true;
        else if (line == "unfocused")
            m_fieldFocused = false;
        else if (line == "focused 2")
            m_secondFocused = true;
        else if (line == "unfocused 2")
            m_secondFocused = false;
        else if (line.startsWith("text "))
            m_text = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
        else if (line.startsWith("text2 "))
            m_secondText = QString::fromUtf8(QByteArray::fromBase64(line.mid(6)));
    }
}

} // namespace talmora::test
