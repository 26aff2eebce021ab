/*
 * Runs the built program in folders under one root, follows its log and reads or seeds its stored
 * history. start launches it and returns once the shortcuts listen and the main window is active.
 * Its standard error collects in m_log, which only grows, so a position taken from log() stays
 * valid as the from of a later search. The history functions open the store in the test's own
 * process by installing paths to the same folders for the length of the call.
 */
#include "App/DictationProgram.h"

#include "App/ProgramEnvironment.h"
#include "Model/AppModel.h"
#include "Model/AppModelKeys.h"
#include "Paths.h"
#include "Shared/SharedStore.h"
#include "support/DesktopX11.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

// The program's folders as its own XDG paths name them, for reading its store afterwards.
class ProgramPaths final : public Paths
{
public:
    explicit ProgramPaths(QString root) : m_root(std::move(root)) {}

    QString applicationSupport() const override { return m_root + u"/data"_s; }
    std::optional<QString> appGroupContainer(const QString &identifier) const override
    {
        // With the root /r and the identifier g the container is /r/data/g. It is created on
        // request, and a folder that cannot be made gives no container.
        const QString container = applicationSupport() + u'/' + identifier;
        if (!QDir().mkpath(container))
            return std::nullopt;
        return container;
    }
    QString preferences() const override { return m_root + u"/config"_s; }
    QString temporaryDirectory() const override { return m_root + u"/tmp"_s; }

private:
    QString m_root;
};

} // namespace

DictationProgram::DictationProgram(QString root) : m_root(std::move(root)) {}

DictationProgram::~DictationProgram()
{
    stop();
}

std::expected<void, QString> DictationProgram::start(const std::optional<QString> &grammarPath,
                                                     std::chrono::milliseconds timeout)
{
    QProcessEnvironment environment = programEnvironment(m_root);
    if (grammarPath)
        environment.insert(u"TALMORA_SPEECH_GRAMMAR"_s, *grammarPath);
    // The insertion's own stages too: a test that finds no insertion shows where it stopped.
    environment.insert(u"QT_LOGGING_RULES"_s, u"com.kelvanor.talmora.app.info=true\n"
                                              "com.kelvanor.talmora.operations.info=true\n"
                                              "com.kelvanor.talmora.insertion.info=true"_s);
    // Inserted last, so a value set by the test replaces one of the same name from above, and of
    // two with the same name the later wins.
    for (const auto &[name, value] : m_environmentValues)
        environment.insert(name, value);
    m_process.setProcessEnvironment(environment);
    // Standard output goes straight through to the test's own; standard error stays readable here,
    // and log() depends on that.
    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // A later start of the same program reads only its own lines.
    const qsizetype from = log().size();
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(20'000))
        return std::unexpected(u"the program did not start: "_s + m_process.errorString());
    // This wait and the one for the main window each get the full timeout, after up to 20 s for
    // launching: with 30 s, start can take about 80 s.
    if (!QTest::qWaitFor(
            [&] { return log().indexOf("launched: the shortcuts are listening", from) >= 0; },
            int(timeout.count())))
        return std::unexpected(u"the program's shortcuts did not listen:\n"_s +
                               QString::fromUtf8(log()));
    // The main window takes the focus once the window manager maps it; a test that activates
    // its own target before then would lose the focus to it.
    const auto mainWindowActive = [&] {
        const std::optional<X11Window> active = activeWindow();
        return active && active->title == u"talmora"_s;
    };
    if (!QTest::qWaitFor(mainWindowActive, int(timeout.count())))
        return std::unexpected(u"the program's main window did not show"_s);
    return {};
}

void DictationProgram::setEnvironmentValue(const QString &name, const QString &value)
{
    // Takes effect at the next start; a program already running keeps its environment.
    m_environmentValues.append({name, value});
}

void DictationProgram::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10'000)) {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
    // Moves the lines written while the program was closing into m_log.
    log();
}

bool DictationProgram::records() const
{
    QProcess pactl;
    pactl.start(u"pactl"_s, {u"list"_s, u"source-outputs"_s});
    // A pactl that does not finish in time counts as not recording.
    if (!pactl.waitForFinished(5000))
        return false;
    const QString listing = QString::fromUtf8(pactl.readAllStandardOutput());
    // The closing quote keeps process 123 from matching an entry of process 1234.
    return listing.contains(u"application.process.id = \"%1\""_s.arg(m_process.processId()));
}

const QByteArray &DictationProgram::log()
{
    m_log += m_process.readAllStandardError();
    return m_log;
}

bool DictationProgram::waitForStage(const QByteArray &stage, std::chrono::milliseconds timeout,
                                    qsizetype from)
{
    // The space after the name makes it match whole: "stop" does not find "stage=stop_to_insert ".
    return QTest::qWaitFor([&] { return log().indexOf("stage=" + stage + " ", from) >= 0; },
                           int(timeout.count()));
}

std::optional<double> DictationProgram::stageMilliseconds(const QByteArray &stage, qsizetype from)
{
    // Anchored, so the duration must directly follow the stage: "stage=stop_to_insert
    // duration_ms=412.350" gives 412.35.
    static const QRegularExpression duration(u"^duration_ms=(\\d+\\.\\d{3})"_s);
    const QByteArray marker = "stage=" + stage + " ";
    // Calling log() first brings m_log up to date, and the position found is then used on that
    // same buffer.
    const qsizetype at = log().indexOf(marker, from);
    if (at < 0)
        return std::nullopt;
    const QRegularExpressionMatch match =
        duration.match(QString::fromUtf8(m_log.mid(at + marker.size(), 32)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

QList<DictationResult> DictationProgram::storedHistory()
{
    // The program is stopped before its store is opened, so a test that wants to go on must call
    // start again.
    stop();
    ProgramPaths paths(m_root);
    Paths::install(&paths);
    const std::shared_ptr<SharedStore> store = SharedStore::create(QString(localSuite));
    // A store that cannot be opened gives an empty list, the same as a history without entries.
    QList<DictationResult> history = store ? store->history() : QList<DictationResult>();
    // Paths holds a pointer to the local object, so it is cleared before that object goes.
    Paths::install(nullptr);
    return history;
}

bool DictationProgram::storeHistory(const DictationResult &result)
{
    ProgramPaths paths(m_root);
    Paths::install(&paths);
    bool stored = false;
    if (const std::shared_ptr<SharedStore> store = SharedStore::create(QString(localSuite));
        store && store->activateAccount(std::nullopt, std::nullopt, true)) {
        store->appendHistory(result);
        // True only when the result is the sole entry: a history that ends up with two gives
        // false, so this is for seeding an empty store.
        stored = store->history().size() == 1;
    }
    Paths::install(nullptr);
    return stored;
}

} // namespace talmora::test
