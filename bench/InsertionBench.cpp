// Putting a 200-word result into a GTK text field on the desktop: capture plus direct insertion,
// and capture plus the paste path, beside a bare accessibility read of the same field measured
// in the same run. After the run each figure (the median of its repetitions) is printed with its
// ratio to the bare read.
// Needs the desktop session of scripts/test (X server, window manager, accessibility bus): run
// it inside one with `scripts/session-tests --run`. A figure that could not be measured fails
// the program.

#include "Accessibility.h"
#include "Desktop/ClipboardLease.h"
#include "Desktop/InsertionTarget.h"
#include "Workspace.h"
#include "support/TargetWindow.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <string>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

QString result200Words()
{
    const QStringList words =
        u"the quarterly plan moves the launch to next week so that the "
        u"team can finish testing and write the notes for everyone"_s.split(u' ');
    QStringList text;
    for (int i = 0; i < 200; ++i)
        text.append(words.at(i % words.size()));
    return text.join(u' ');
}

struct Desktop
{
    std::unique_ptr<test::TargetWindow> window;
    Accessibility::Element field;
};

Desktop *desktop = nullptr;

// Runs an insertion to its end in a local event loop.
InsertResult await(QCoro::Task<InsertResult> task)
{
    std::optional<InsertResult> result;
    QEventLoop loop;
    task.then([&](InsertResult value) {
        result = std::move(value);
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}

// The application in front, for a failure's message.
QString frontmostName()
{
    const auto front = Workspace::shared().frontmostApplication();
    if (!front)
        return u"no application"_s;
    return front->localizedName.value_or(u"an application"_s) +
           u" (process %1)"_s.arg(front->processIdentifier);
}

// Empties the field, so every iteration inserts into the same state.
void resetField()
{
    Accessibility &ax = Accessibility::shared();
    const qsizetype length = ax.value(desktop->field).value_or(QString()).size();
    ax.setSelectedRange(desktop->field, {0, length});
    ax.setSelectedText(desktop->field, QString());
}

void insertInto(benchmark::State &state, bool forcePaste)
{
    const QString text = result200Words();
    double unconfirmed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // An insertion that completes at once never runs the event loop: let it run here, so
        // that the window's reports are read (a full pipe stops the window) and the clipboard's
        // pending restores go on.
        QCoreApplication::processEvents();
        // Another window that took the focus would be measured in its place, or refuse.
        if (!desktop->window->hasFocus() && !desktop->window->activate()) {
            state.SkipWithError(qPrintable(u"the field lost the focus to "_s + frontmostName()));
            return;
        }
        resetField();
        state.ResumeTiming();
        auto target =
            InsertionTarget::capture(Workspace::shared().frontmostApplication(), forcePaste);
        if (!target) {
            state.SkipWithError(qPrintable(u"capture failed: "_s + message(target.error()) +
                                           u" (in front: "_s + frontmostName() + u")"_s));
            return;
        }
        const InsertResult result = await((*target)->insert(text));
        if (!result) {
            state.SkipWithError(qPrintable(message(result.error())));
            return;
        }
        // An insertion that went in but did not read back as expected still counts; how
        // often that happened is printed beside the figure.
        if (!result->receipt)
            ++unconfirmed;
    }
    state.counters["unconfirmed"] = unconfirmed;
}

void captureAndDirectInsert(benchmark::State &state)
{
    insertInto(state, false);
}

void captureAndPaste(benchmark::State &state)
{
    insertInto(state, true);
}

void bareRead(benchmark::State &state)
{
    Accessibility &ax = Accessibility::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(ax.value(desktop->field));
}

// Each figure is the median of its repetitions.
constexpr int kRepetitions = 3;

BENCHMARK(captureAndDirectInsert)
    ->Name("Insert200Words/captureAndDirect")
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK(captureAndPaste)
    ->Name("Insert200Words/captureAndPaste")
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK(bareRead)
    ->Name("Baseline/bareAccessibilityRead")
    ->UseRealTime()
    ->Repetitions(kRepetitions);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    auto window = test::TargetWindow::start(test::TargetWindow::Toolkit::Gtk, u"Bench field"_s);
    if (!window) {
        std::fprintf(stderr, "no target window: %s\n", qPrintable(window.error()));
        return 1;
    }
    std::optional<Accessibility::Element> field;
    for (int attempt = 0; attempt < 200 && !field; ++attempt) {
        field = Accessibility::shared().focusedElement((*window)->processId());
        if (!field)
            QEventLoop().processEvents(QEventLoop::AllEvents, 10);
    }
    if (!field) {
        std::fprintf(stderr, "the field is not on the accessibility bus\n");
        return 1;
    }
    Desktop session{std::move(*window), *field};
    desktop = &session;
    std::printf("result: %lld UTF-16 units, 200 words; GTK 3 field\n",
                static_cast<long long>(result200Words().size()));
    talmora::bench::BaselineReporter reporter({"Baseline/bareAccessibilityRead/real_time"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    ClipboardLease::restoreAll();
    desktop = nullptr;
    return reporter.failed() ? 1 : 0;
}
