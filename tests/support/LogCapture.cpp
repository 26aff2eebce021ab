/*
 * Gathers the process's Qt log lines in one file-wide list: the constructor empties it and swaps
 * in a message handler that appends, and the readers copy from it under the same mutex.
 */
#include "support/LogCapture.h"

#include <QMutex>

#include <vector>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

struct Line
{
    QString category;
    QString text;
};

// The handler is static and has no instance, so the lines live here.
QMutex linesMutex;
std::vector<Line> capturedLines;

} // namespace

LogCapture::LogCapture(const QString &filterRules) : m_filtered(!filterRules.isEmpty())
{
    {
        const QMutexLocker lock(&linesMutex);
        capturedLines.clear();
    }
    if (m_filtered)
        QLoggingCategory::setFilterRules(filterRules);
    // Comes last, so the first captured line meets an emptied list.
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    if (m_filtered)
        QLoggingCategory::setFilterRules(QString());
}

QStringList LogCapture::lines() const
{
    const QMutexLocker lock(&linesMutex);
    QStringList lines;
    for (const Line &line : capturedLines)
        lines.append(line.category + u": "_s + line.text);
    return lines;
}

QStringList LogCapture::texts(QLatin1StringView category) const
{
    const QMutexLocker lock(&linesMutex);
    QStringList texts;
    for (const Line &line : capturedLines) {
        if (line.category == category)
            texts.append(line.text);
    }
    return texts;
}

void LogCapture::handle(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // The previous handler is not called during a capture.
    const QMutexLocker lock(&linesMutex);
    capturedLines.push_back({QString::fromUtf8(context.category), text});
}

} // namespace talmora::test
