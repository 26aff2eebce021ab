// From the release of the dictation key to the text in another application's field, on the
// desktop session: the built program as scripts/run starts it, a GTK field focused, the key
// held with XTest while espeak-ng speaks into the virtual microphone. Each iteration's time
// is split, from the program's own stage lines, into the recogniser's finish (key release to
// the final words) and our own work after it (the views and the model taking the final words,
// preparation, local clean-up, history, insertion);
// both are printed beside each other, with the release-to-text time the benchmark saw itself.
// Once with the full model, as the released program runs, and once with a grammar of the
// sentence (a development setting), whose recogniser finishes sooner. Another build of the
// program, named by TALMORA_COMPARED_PROGRAM (say, the one before a change), is measured with the
// full model in the same run and printed beside it.
// Needs the desktop session that scripts/session-tests starts (X server with a window manager,
// accessibility bus, audio server with the virtual microphone): run it inside one with
// `scripts/session-tests --run`. A figure that could not be measured fails the program.

#include "Accessibility.h"
#include "App/DictationProgram.h"
#include "support/DesktopAudio.h"
#include "support/DesktopX11.h"
#include "support/SentenceGrammar.h"
#include "support/TargetWindow.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace std::chrono_literals;

namespace {

constexpr auto timeout = 30s;
const QString sentence = u"please send the report today"_s;

// Milliseconds of one dictation, as the program logged them (to the microsecond) and as the
// benchmark saw them.
struct Split
{
    double recogniser = 0;
    double ownWork = 0;
    double releaseToText = 0;
    std::map<std::string, double> ownStages;
    std::map<std::string, double> insertionStages;
};

// The stages of our own work after the final words, in the order they start. The recovery
// save's commit runs on the store's thread beside the insertion's checks; the insertion's
// before_text is its wait for that commit.
const std::vector<QByteArray> ownStages{"preparation", "local_cleanup", "recovery_save",
                                        "insertion"};
const QByteArray besideInsertion = "recovery_save";

// The insertion's own stages, as far as its path logs them: a direct insertion logs the first
// four, and its read-back and receipt are the rest of the insertion.
const std::vector<QByteArray> insertionStages{
    "foreground",       "target_check",   "before_text",    "text_set",
    "modifier_release", "clipboard_save", "paste_dispatch", "paste_confirmation"};

std::map<std::string, std::vector<Split>> splits;

const QString comparedProgram = qEnvironmentVariable("TALMORA_COMPARED_PROGRAM");

// What a session runs: the full model or a grammar, and this build or the compared one.
struct Configuration
{
    bool withGrammar = false;
    bool compared = false;

    bool operator==(const Configuration &) const = default;
    std::string name() const
    {
        if (compared)
            return "the compared build with the full model";
        return withGrammar ? "with a grammar of the sentence" : "with the full model";
    }
};

class Session
{
public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() { stop(); }

    std::expected<void, QString> start(const Configuration &configuration)
    {
        const bool withGrammar = configuration.withGrammar;
        if (configuration.compared)
            m_program.setProgram(comparedProgram);
        if (!m_root.isValid())
            return std::unexpected(u"no temporary folder"_s);
        std::optional<QString> grammar;
        if (withGrammar) {
            grammar = m_root.filePath(u"sentence.gram"_s);
            if (const auto written = test::writeSentenceGrammar(*grammar, {sentence}); !written)
                return written;
        }
        m_clip = m_root.filePath(u"speech.wav"_s);
        if (const auto spoken = test::speakToWav(sentence, 16'000, m_clip); !spoken)
            return std::unexpected(spoken.error());
        auto target = test::TargetWindow::start(test::TargetWindow::Toolkit::Gtk, u"Notes"_s);
        if (!target)
            return std::unexpected(target.error());
        m_target = std::move(*target);
        if (const auto started = m_program.start(grammar, timeout); !started)
            return started;
        if (!m_target->activate())
            return std::unexpected(u"the field did not get the focus back"_s);
        // A loaded machine's accessibility bus can take seconds to list a new window's field.
        for (int attempt = 0; attempt < 1000 && !m_field; ++attempt) {
            m_field = Accessibility::shared().focusedElement(m_target->processId());
            if (!m_field)
                QTest::qWait(10);
        }
        if (!m_field)
            return std::unexpected(u"the field is not on the accessibility bus"_s);
        return {};
    }

    // One held dictation into an empty field.
    std::expected<Split, QString> dictate()
    {
        if (!clearField())
            return std::unexpected(u"the field could not be emptied"_s);
        const qsizetype from = m_program.log().size();
        if (!test::sendKey(XK_Control_R, true))
            return std::unexpected(u"no key press"_s);
        if (!QTest::qWaitFor([&] { return m_program.records(); }, int(ms(timeout))))
            return release(u"the program did not start recording"_s);
        if (const auto played = test::playWav(m_clip, test::AudioSink::Microphone); !played)
            return release(played.error());
        const auto released = std::chrono::steady_clock::now();
        if (!test::sendKey(XK_Control_R, false))
            return std::unexpected(u"no key release"_s);
        if (!QTest::qWaitFor([&] { return !m_target->text().isEmpty(); }, int(ms(timeout))))
            return std::unexpected(u"nothing arrived in the field; the program's stages:"_s +
                                   stagesSince(from));
        const auto arrived = std::chrono::steady_clock::now();
        if (!m_program.waitForStage("stop_to_insert", timeout, from))
            return std::unexpected(u"the program logged no insertion"_s);

        const std::optional<double> finalWords =
            m_program.stageMilliseconds("final_transcript", from);
        const std::optional<double> inserted = m_program.stageMilliseconds("stop_to_insert", from);
        if (!finalWords || !inserted)
            return std::unexpected(u"the program's stage lines are missing"_s);
        Split split;
        split.recogniser = *finalWords;
        split.ownWork = *inserted - *finalWords;
        split.releaseToText = std::chrono::duration<double, std::milli>(arrived - released).count();
        for (const QByteArray &stage : ownStages)
            split.ownStages[stage.toStdString()] =
                m_program.stageMilliseconds(stage, from).value_or(0);
        for (const QByteArray &stage : insertionStages)
            split.insertionStages[stage.toStdString()] =
                m_program.stageMilliseconds(stage, from).value_or(0);
        return split;
    }

    void stop()
    {
        test::sendKey(XK_Control_R, false);
        m_program.stop();
        m_target.reset();
    }

private:
    static int ms(std::chrono::milliseconds duration) { return int(duration.count()); }

    // The operation's stage lines after the log's first `from` bytes, for a failure's message.
    QString stagesSince(qsizetype from)
    {
        QString stages;
        for (const QByteArray &line : m_program.log().mid(from).split('\n')) {
            if (const qsizetype at = line.indexOf("stage="); at >= 0)
                stages += u' ' + QString::fromUtf8(line.mid(at));
        }
        return stages;
    }

    std::unexpected<QString> release(const QString &problem)
    {
        test::sendKey(XK_Control_R, false);
        return std::unexpected(problem);
    }

    bool clearField()
    {
        Accessibility &ax = Accessibility::shared();
        const qsizetype length = ax.value(*m_field).value_or(QString()).size();
        if (length > 0) {
            ax.setSelectedRange(*m_field, {0, length});
            ax.setSelectedText(*m_field, QString());
        }
        return QTest::qWaitFor([&] { return m_target->text().isEmpty(); }, 5000);
    }

    QTemporaryDir m_root;
    test::DictationProgram m_program{m_root.path()};
    std::unique_ptr<test::TargetWindow> m_target;
    std::optional<Accessibility::Element> m_field;
    QString m_clip;
};

// The session of the configuration being measured, kept over all its repetitions: starting the
// program and the unmeasured first dictation, which loads the recogniser's model, take seconds.
// One that could not start is tried again by the next repetition.
struct ConfiguredSession
{
    Configuration configuration;
    std::unique_ptr<Session> session;
};

std::optional<ConfiguredSession> configured;

std::expected<Session *, QString> sessionFor(const Configuration &configuration)
{
    if (configured && configured->configuration == configuration)
        return configured->session.get();
    // One program at a time: the other configuration's ends first.
    configured.reset();
    auto session = std::make_unique<Session>();
    if (const auto started = session->start(configuration); !started)
        return std::unexpected(started.error());
    if (const auto warm = session->dictate(); !warm)
        return std::unexpected(warm.error());
    configured.emplace(ConfiguredSession{configuration, std::move(session)});
    return configured->session.get();
}

void releaseToText(benchmark::State &state, Configuration configuration)
{
    const auto session = sessionFor(configuration);
    std::vector<Split> &runs = splits[configuration.name()];
    // A failure is reported inside the loop: a repetition that returned before it would count
    // no iterations, and Google Benchmark's statistics abort on repetitions that differ.
    for (auto _ : state) {
        if (!session) {
            state.SkipWithError(qPrintable(session.error()));
            break;
        }
        const auto split = (*session)->dictate();
        if (!split) {
            state.SkipWithError(qPrintable(split.error()));
            // A dictation that failed may leave the program mid-operation: the next repetition
            // starts afresh.
            configured.reset();
            break;
        }
        state.SetIterationTime(split->releaseToText / 1e3);
        runs.push_back(*split);
    }
}

double median(const std::vector<Split> &runs, const std::function<double(const Split &)> &field)
{
    std::vector<double> values;
    for (const Split &split : runs)
        values.push_back(field(split));
    return bench::BaselineReporter::median(std::move(values));
}

// Our own work less its logged stages in sequence: the time between them.
double betweenStages(const Split &split)
{
    double stages = 0;
    for (const auto &[name, milliseconds] : split.ownStages)
        if (name != besideInsertion.toStdString())
            stages += milliseconds;
    return split.ownWork - stages;
}

// The insertion less its logged stages: a direct insertion's read-back and receipt.
double insertionRest(const Split &split)
{
    double stages = 0;
    for (const auto &[name, milliseconds] : split.insertionStages)
        stages += milliseconds;
    return split.ownStages.at("insertion") - stages;
}

// Our own work beside the recogniser's finish it follows, per iteration and as the median of
// the iterations; then our own work by stage, each stage's median beside the recogniser's.
void printSplits()
{
    for (const auto &[name, runs] : splits) {
        if (runs.empty())
            continue;
        std::printf("\n%s (milliseconds after the key release)\n", name.c_str());
        std::printf("%10s %18s %14s %16s %14s\n", "iteration", "recogniser finish", "our own work",
                    "x recogniser", "release->text");
        for (std::size_t i = 0; i < runs.size(); ++i)
            std::printf("%10zu %18.3f %14.3f %16.3f %14.1f\n", i + 1, runs[i].recogniser,
                        runs[i].ownWork,
                        runs[i].recogniser > 0 ? runs[i].ownWork / runs[i].recogniser : 0.0,
                        runs[i].releaseToText);
        const double recogniser = median(runs, [](const Split &s) { return s.recogniser; });
        const double own = median(runs, [](const Split &s) { return s.ownWork; });
        std::printf("%10s %18.3f %14.3f %16.3f %14.1f\n", "median", recogniser, own,
                    recogniser > 0 ? own / recogniser : 0.0,
                    median(runs, [](const Split &s) { return s.releaseToText; }));
        std::printf("our own work by stage (median of %zu, beside the recogniser's %.3f):",
                    runs.size(), recogniser);
        for (const QByteArray &stage : ownStages)
            std::printf(" %s %.3f", stage.constData(), median(runs, [&](const Split &s) {
                            return s.ownStages.at(stage.toStdString());
                        }));
        std::printf(" between_stages %.3f", median(runs, betweenStages));
        std::printf("\nthe insertion by stage (median of %zu):", runs.size());
        for (const QByteArray &stage : insertionStages)
            std::printf(" %s %.3f", stage.constData(), median(runs, [&](const Split &s) {
                            return s.insertionStages.at(stage.toStdString());
                        }));
        std::printf(" read_back_and_receipt %.3f", median(runs, insertionRest));
        std::printf("\naim: our own work under 10 ms: %s\n", own < 10 ? "met" : "not met");
    }
}

} // namespace

BENCHMARK_CAPTURE(releaseToText, fullModel, Configuration{false, false})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(releaseToText, grammar, Configuration{true, false})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    if (!comparedProgram.isEmpty())
        benchmark::RegisterBenchmark("releaseToText/fullModelComparedBuild", releaseToText,
                                     Configuration{false, true})
            ->UseManualTime()
            ->Iterations(8)
            ->Unit(benchmark::kMillisecond);
    bench::BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    configured.reset();
    printSplits();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
