#pragma once

#include "Shared/DictationResult.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>
#include <utility>

namespace talmora::test {

// The built program as scripts/run starts it, with folders of its own below a root folder
// and its shortcut and operation log lines on, for the end-to-end dictation tests and the
// dictation benchmark on the desktop session.
class DictationProgram
{
public:
    explicit DictationProgram(QString root);
    ~DictationProgram();
    DictationProgram(const DictationProgram &) = delete;
    DictationProgram &operator=(const DictationProgram &) = delete;

    // Starts the program and returns once its shortcuts listen and its main window, shown at
    // launch, is on screen (so that a window activated afterwards keeps the focus). A grammar (a
    // JSGF file, a development setting) narrows the recogniser to its sentences; without one it
    // uses the full model, as the released program does.
    std::expected<void, QString> start(const std::optional<QString> &grammarPath,
                                       std::chrono::milliseconds timeout);
    // A variable of the program's environment for the next start, over the usual ones.
    void setEnvironmentValue(const QString &name, const QString &value);
    // Another build of the program for the next start (a benchmark's comparison).
    void setProgram(const QString &path) { m_program = path; }
    // Asks the program to end as the desktop would (SIGTERM), killing it when it does not.
    void stop();

    qint64 processId() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    // Whether the program records from the microphone now, as the audio server lists it.
    bool records() const;

    // Everything the program logged so far.
    const QByteArray &log();
    // Waits for the operation's stage line ("stage=NAME ") after the log's first `from` bytes.
    bool waitForStage(const QByteArray &stage, std::chrono::milliseconds timeout,
                      qsizetype from = 0);
    // The duration of the first such stage line after the log's first `from` bytes, in
    // milliseconds to the microsecond.
    std::optional<double> stageMilliseconds(const QByteArray &stage, qsizetype from = 0);

    // The history the program stored; ends the program first, so that it has let go of it.
    QList<DictationResult> storedHistory();
    // Stores a result in the history of the program's guest account, before it starts.
    bool storeHistory(const DictationResult &result);

private:
    QString m_root;
    QProcess m_process;
    QByteArray m_log;
    QList<std::pair<QString, QString>> m_environmentValues;
    QString m_program = QStringLiteral(TALMORA_PROGRAM);
};

} // namespace talmora::test
