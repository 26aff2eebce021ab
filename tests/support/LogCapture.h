#pragma once

#include <QLatin1StringView>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace talmora::test {

// Every log line of the process, from any thread and Qt's own included, while it lives; the
// filter rules it is given (to turn debug lines on, say) hold as long. One at a time.
class LogCapture
{
public:
    explicit LogCapture(const QString &filterRules = {});
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Each line as "category: text".
    QStringList lines() const;
    // The texts of one category's lines.
    QStringList texts(QLatin1StringView category) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QtMessageHandler m_previous = nullptr;
    bool m_filtered = false;
};

} // namespace talmora::test
