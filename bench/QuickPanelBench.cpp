// From the transform shortcut to the quick panel painted on screen, in two parts: capturing the
// selection of a GTK field (the model's capture of the focused field and its selected text),
// and the panel's own work (opening the controller on the captured session: lists, placement,
// keys, the window shown without activation, until the card's first paint). Beside them, an
// empty frameless Qt::Tool window of the same size shown the same way in the same run. And an
// update of the stage shown, from the change to the card painted.
// Needs the desktop session of scripts/test (X server, window manager, accessibility bus).

#include "Accessibility.h"
#include "Desktop/InsertionTarget.h"
#include "Desktop/Shortcuts.h"
#include "Keychain.h"
#include "Model/AppModel.h"
#include "Model/AppModelKeys.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "QuickPanel/QuickPanel.h"
#include "QuickPanel/QuickTransformController.h"
#include "QuickPanel/QuickTransformView.h"
#include "Workspace.h"
#include "fake/FakeClickMonitor.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/TargetWindow.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Counts the paints of a widget without changing it.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

bool waitForPaint(const PaintWatch &watch, int before)
{
    QElapsedTimer clock;
    clock.start();
    while (watch.paints == before && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.paints != before;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::unique_ptr<test::TargetWindow> field;

void emptyToolWindow(benchmark::State &state)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(428, 568);
    PaintWatch watch(&window);
    for (auto _ : state) {
        const int before = watch.paints;
        window.show();
        if (!waitForPaint(watch, before)) {
            state.SkipWithError("the empty window was never painted");
            return;
        }
        state.PauseTiming();
        window.hide();
        settle();
        state.ResumeTiming();
    }
}

void selectionCapture(benchmark::State &state)
{
    for (auto _ : state) {
        auto target = InsertionTarget::capture(Workspace::shared().frontmostApplication(), false);
        if (!target || !(*target)->selectedText()) {
            state.SkipWithError("no selection captured");
            return;
        }
        benchmark::DoNotOptimize((*target)->selectedText());
    }
}

// Runs the body on a quick panel opened once on a captured session, in fakes of the services.
void withOpenPanel(const std::function<void(AppModel &, QuickTransformController &)> &body)
{
    QTemporaryDir folder;
    FakePaths paths(folder.path());
    Paths::install(&paths);
    FakeNotifyCenter center;
    NotifyCenter::install(&center);
    FakeKeychain keychain;
    Keychain::install(&keychain);
    {
        AppModel::Environment environment;
        environment.serviceURL = QUrl(u"http://127.0.0.1:9"_s);
        AppModel model(environment);
        model.setQuickTransformAvailable(true);
        FakeHotKeys hotKeys;
        FakeKeyMonitor keyMonitor;
        FakeClickMonitor clicks;
        Shortcuts shortcuts(Defaults::open(QString(localSuite)), hotKeys, keyMonitor);
        shortcuts.start();
        QuickTransformController::Environment quickEnvironment;
        quickEnvironment.shortcuts = &shortcuts;
        quickEnvironment.clicks = &clicks;
        quickEnvironment.workspace = &Workspace::shared();
        QuickTransformController quick(model, quickEnvironment);
        quick.setAnchor({400, 700});
        // The first open makes the window; the figures are of what follows it.
        model.openTransformSession(u"we should meet on thursday after the review"_s,
                                   u"Bench field"_s, true);
        quick.open();
        settle();
        body(model, quick);
        quick.close();
    }
    Keychain::install(nullptr);
    NotifyCenter::install(nullptr);
    Paths::install(nullptr);
}

void panelWork(benchmark::State &state)
{
    withOpenPanel([&state](AppModel &model, QuickTransformController &quick) {
        PaintWatch watch(quick.panel()->view());
        for (auto _ : state) {
            state.PauseTiming();
            quick.close();
            quick.panel()->orderOut();
            settle();
            state.ResumeTiming();
            const int before = watch.paints;
            model.openTransformSession(u"we should meet on thursday after the review"_s,
                                       u"Bench field"_s, true);
            quick.open();
            if (!waitForPaint(watch, before)) {
                state.SkipWithError("the panel was never painted");
                return;
            }
        }
    });
}

// An update of the stage shown, from the change to the card painted: the lists switch tabs.
void stageUpdate(benchmark::State &state)
{
    withOpenPanel([&state](AppModel &, QuickTransformController &quick) {
        QuickTransformView *view = quick.panel()->view();
        PaintWatch watch(view);
        bool actions = false;
        for (auto _ : state) {
            const int before = watch.paints;
            actions = !actions;
            quick.selectTab(actions ? QuickTransformController::Tab::actions
                                    : QuickTransformController::Tab::formats);
            view->refresh();
            if (!waitForPaint(watch, before)) {
                state.SkipWithError("the panel was never painted");
                return;
            }
        }
    });
}

BENCHMARK(emptyToolWindow)->Name("Baseline/emptyToolWindowShown")->UseRealTime();
BENCHMARK(selectionCapture)->Name("Quick/selectionCapture")->UseRealTime();
BENCHMARK(panelWork)->Name("Quick/panelShownAndPainted")->UseRealTime();
BENCHMARK(stageUpdate)->Name("Quick/stageUpdatedAndPainted")->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    auto window = test::TargetWindow::start(test::TargetWindow::Toolkit::Gtk, u"Bench field"_s,
                                            u"we should meet on thursday after the review"_s);
    if (!window || !(*window)->activate()) {
        std::fprintf(stderr, "no target window\n");
        return 1;
    }
    std::optional<Accessibility::Element> element;
    for (int attempt = 0; attempt < 200 && !element; ++attempt) {
        element = Accessibility::shared().focusedElement((*window)->processId());
        if (!element)
            QEventLoop().processEvents(QEventLoop::AllEvents, 10);
    }
    if (!element) {
        std::fprintf(stderr, "the field is not on the accessibility bus\n");
        return 1;
    }
    Accessibility::shared().setSelectedRange(*element, {0, 42});
    field = std::move(*window);
    talmora::bench::BaselineReporter reporter({"Baseline/emptyToolWindowShown/real_time"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    field.reset();
    return reporter.failed() ? 1 : 0;
}
