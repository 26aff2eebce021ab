// The program's start and what it costs while idle, on the desktop session: the built program
// started as scripts/run starts it (folders of its own), timed from the exec to its line
// "launched: the shortcuts are listening"; then its resident memory and the CPU time it uses
// in the 10 s of idling that follow. Beside it, in the same run and started the same way, a
// minimal Qt program with a status icon and its menu (MinimalTrayProgram.cpp), timed to its
// first turn of the event loop. A panel on the session bus takes both status icons, as a
// desktop's would. Each program is started once unmeasured (the first start makes the
// application's settings and database), then five times in each repetition; the figures
// printed at the end are the medians of all the measured starts, and which of the program's
// starts stayed within the aims: twice the minimal program's median start, 60 MB resident and
// 100 ms of CPU while idle.
// Another build of the program, named by TALMORA_COMPARED_PROGRAM (say, the one before a change),
// is measured the same way in the same run and printed beside it.
// Needs the desktop session that scripts/session-tests starts (X server with a window manager,
// accessibility bus, audio server): run it inside one with `scripts/session-tests --run`. A
// figure that could not be measured fails the program.

#include "App/ProgramEnvironment.h"
#include "support/StatusNotifierHost.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

constexpr int idleMilliseconds = 10'000;
constexpr int startTimeout = 60'000;
constexpr double maxResidentMegabytes = 60;
constexpr double maxIdleCpuMilliseconds = 100;

struct Program
{
    const char *name;
    const char *path;
    // The line the program writes once it is ready.
    QByteArray readyLine;
};

const Program talmoraProgram{"talmora", TALMORA_PROGRAM, "launched: the shortcuts are listening"};
const Program minimalTray{"minimal Qt tray program", MINIMAL_TRAY_PROGRAM,
                          "launched: the tray icon is shown"};
const QByteArray comparedPath = qgetenv("TALMORA_COMPARED_PROGRAM");
const Program comparedProgram{"talmora (compared build)", comparedPath.constData(),
                              talmoraProgram.readyLine};

// One start's figures.
struct Figures
{
    double startMilliseconds = 0;
    double startCpuMilliseconds = 0;
    double residentMegabytes = 0;
    double idleCpuMilliseconds = 0;
};

std::map<std::string, std::vector<Figures>> figures;

// The process's CPU time so far, user and system, all its threads (also those that ended).
std::optional<double> cpuMilliseconds(qint64 processId)
{
    QFile stat(u"/proc/%1/stat"_s.arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the line, 12th and 13th after the name.
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

std::optional<double> residentMegabytes(qint64 processId)
{
    QFile status(u"/proc/%1/status"_s.arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return std::nullopt;
}

class Run
{
public:
    explicit Run(const Program &program) : m_program(program) {}
    ~Run() { stop(); }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Starts the program with folders of its own below root and idles it.
    std::expected<Figures, QString> measure(const QString &root)
    {
        QProcessEnvironment environment = test::programEnvironment(root);
        // The operations' lines too: an operation while idle is told apart from idling.
        environment.insert(u"QT_LOGGING_RULES"_s, u"com.kelvanor.talmora.app.info=true\n"
                                                  "com.kelvanor.talmora.operations.info=true"_s);
        m_process.setProcessEnvironment(environment);
        QByteArray output;
        QEventLoop ready;
        QElapsedTimer clock;
        double startMilliseconds = -1;
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &ready, [&] {
            output += m_process.readAllStandardError();
            if (startMilliseconds < 0 && output.contains(m_program.readyLine)) {
                startMilliseconds = double(clock.nsecsElapsed()) / 1e6;
                ready.quit();
            }
        });
        QObject::connect(&m_process, &QProcess::finished, &ready, &QEventLoop::quit);
        QTimer::singleShot(startTimeout, &ready, &QEventLoop::quit);
        clock.start();
        m_process.start(QString::fromUtf8(m_program.path), {});
        ready.exec();
        if (startMilliseconds < 0)
            return std::unexpected(QString::fromUtf8(m_program.name) +
                                   u" did not say it was ready:\n"_s + QString::fromUtf8(output));

        const qint64 processId = m_process.processId();
        const std::optional<double> startCpu = cpuMilliseconds(processId);
        QTest::qWait(idleMilliseconds);
        const std::optional<double> idleCpu = cpuMilliseconds(processId);
        const std::optional<double> resident = residentMegabytes(processId);
        if (!startCpu || !idleCpu || !resident)
            return std::unexpected(QString::fromUtf8(m_program.name) + u" ended while idle"_s);
        // A key held on the display by another program (a test on the same X server) starts a
        // dictation: its recogniser's model and decoding are not what an idle start costs.
        if (output.contains(" stage="))
            return std::unexpected(QString::fromUtf8(m_program.name) +
                                   u" ran an operation while idle (a shortcut pressed on its "
                                   "display by another program?): run the benchmark in a "
                                   "desktop session of its own"_s);
        return Figures{startMilliseconds, *startCpu, *resident, *idleCpu - *startCpu};
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(20'000)) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

private:
    const Program &m_program;
    QProcess m_process;
};

// Each program's folders, made by its first start (not measured), kept over all its repetitions;
// or why they could not be made.
std::map<std::string, std::expected<std::unique_ptr<QTemporaryDir>, QString>> preparedRoots;

std::expected<QString, QString> preparedRoot(const Program &program)
{
    auto found = preparedRoots.find(program.name);
    if (found == preparedRoots.end()) {
        std::expected<std::unique_ptr<QTemporaryDir>, QString> prepared =
            std::make_unique<QTemporaryDir>();
        if (!(*prepared)->isValid())
            prepared = std::unexpected(u"no temporary folder"_s);
        else if (const auto first = Run(program).measure((*prepared)->path()); !first)
            prepared = std::unexpected(first.error());
        found = preparedRoots.emplace(program.name, std::move(prepared)).first;
    }
    if (!found->second)
        return std::unexpected(found->second.error());
    return (*found->second)->path();
}

void startToReady(benchmark::State &state, const Program &program)
{
    const auto root = preparedRoot(program);
    std::vector<Figures> &runs = figures[program.name];
    // A failure is reported inside the loop: a repetition that returned before it would count
    // no iterations, and Google Benchmark's statistics abort on repetitions that differ.
    for (auto _ : state) {
        if (!root) {
            state.SkipWithError(qPrintable(root.error()));
            break;
        }
        Run run(program);
        const auto measured = run.measure(*root);
        if (!measured) {
            state.SkipWithError(qPrintable(measured.error()));
            break;
        }
        state.SetIterationTime(measured->startMilliseconds / 1e3);
        runs.push_back(*measured);
    }
}

double median(const std::vector<Figures> &runs, double Figures::*field)
{
    std::vector<double> values;
    for (const Figures &run : runs)
        values.push_back(run.*field);
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printFigures()
{
    std::printf("\n%-26s %10s %14s %14s %16s %12s\n", "program", "starts", "start ms",
                "start CPU ms", "resident MB", "idle CPU ms");
    for (const Program *program : {&talmoraProgram, &comparedProgram, &minimalTray}) {
        const std::vector<Figures> &runs = figures[program->name];
        if (program == &comparedProgram && comparedPath.isEmpty())
            continue;
        if (runs.empty()) {
            std::printf("%-26s %10s\n", program->name, "not measured");
            continue;
        }
        for (std::size_t i = 0; i < runs.size(); ++i)
            std::printf("%-26s %10zu %14.1f %14.0f %16.1f %12.0f\n", program->name, i + 1,
                        runs[i].startMilliseconds, runs[i].startCpuMilliseconds,
                        runs[i].residentMegabytes, runs[i].idleCpuMilliseconds);
        std::printf(
            "%-26s %10s %14.1f %14.0f %16.1f %12.0f\n", program->name, "median",
            median(runs, &Figures::startMilliseconds), median(runs, &Figures::startCpuMilliseconds),
            median(runs, &Figures::residentMegabytes), median(runs, &Figures::idleCpuMilliseconds));
    }
    std::printf("(idle CPU ms: CPU time used in the %d s after the program was ready; the "
                "process's clock counts in steps of %.0f ms)\n",
                idleMilliseconds / 1000, 1000.0 / double(::sysconf(_SC_CLK_TCK)));
}

// Each of the program's starts against the aims, the minimal program's median start beside it.
void printAims()
{
    const double minimalStart = median(figures[minimalTray.name], &Figures::startMilliseconds);
    const std::vector<Figures> &runs = figures[talmoraProgram.name];
    if (runs.empty() || minimalStart <= 0)
        return;
    std::printf("\naims: start within 2 x %.1f ms, under %.0f MB resident, under %.0f ms of idle "
                "CPU\n",
                minimalStart, maxResidentMegabytes, maxIdleCpuMilliseconds);
    std::size_t met = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool start = runs[i].startMilliseconds <= 2 * minimalStart;
        const bool resident = runs[i].residentMegabytes < maxResidentMegabytes;
        const bool idle = runs[i].idleCpuMilliseconds < maxIdleCpuMilliseconds;
        met += start && resident && idle ? 1 : 0;
        std::printf("start %zu: %.2f x minimal %s, resident %s, idle CPU %s\n", i + 1,
                    runs[i].startMilliseconds / minimalStart, start ? "met" : "not met",
                    resident ? "met" : "not met", idle ? "met" : "not met");
    }
    std::printf("%zu of %zu starts within every aim\n", met, runs.size());
}

} // namespace

BENCHMARK_CAPTURE(startToReady, talmora, talmoraProgram)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startToReady, minimalTray, minimalTray)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    test::StatusNotifierHost panel;
    if (!panel.listen()) {
        std::fputs("no panel could take the session bus's status watcher name\n", stderr);
        return 1;
    }
    if (!comparedPath.isEmpty())
        benchmark::RegisterBenchmark("startToReady/comparedBuild", startToReady, comparedProgram)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    bench::BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    preparedRoots.clear();
    printFigures();
    printAims();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
