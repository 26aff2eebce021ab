// Showing the main window's sections: the window's first show (made, laid out and drawn once, as
// the program shows it when it starts), and a change to each section drawn once, each beside an
// empty widget of the window's size shown and drawn the same way in the same run. The model has
// ten results in its history and its store in a folder of its own. A section that did not
// appear fails the program.
#include "BaselineReporter.h"
#include "HistoryFixture.h"

#include "Draft/DraftView.h"
#include "MainWindow/HistorySection.h"
#include "MainWindow/MainRootView.h"
#include "MainWindow/MainWindow.h"
#include "NotesSection/MeetingNotesView.h"

#include <QApplication>
#include <QImage>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

using namespace talmora;

namespace {

constexpr int kSectionResults = 10;

// A model with a short history and the main window on it, at its first size.
class SectionsFixture
{
public:
    SectionsFixture() : m_history(results()) {}

    std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow>(
            m_history.model(), m_history.nav(), [](SettingsTab) {},
            DraftEnvironment::live(nullptr, nullptr));
        window->resize(MainWindow::initialSize);
        return window;
    }

    Navigation &nav() { return m_history.nav(); }

private:
    static QStringList results()
    {
        QStringList texts;
        for (int index = 0; index < kSectionResults; ++index)
            texts.append(
                QStringLiteral("the meeting moved to thursday, result number %1").arg(index));
        return texts;
    }

    bench::HistoryFixture m_history;
};

// The views the last section's change left to be deleted go outside the measured time.
void deleteReplacedViews()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage windowImage()
{
    return QImage(MainWindow::initialSize, QImage::Format_ARGB32_Premultiplied);
}

void emptyWidget(benchmark::State &state)
{
    QImage image = windowImage();
    for (auto _ : state) {
        QWidget widget;
        widget.resize(image.size());
        bench::present(widget, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The first section shown is the one the navigation holds: the draft, as at the program's start.
void firstShow(benchmark::State &state)
{
    SectionsFixture fixture;
    QImage image = windowImage();
    for (auto _ : state) {
        const std::unique_ptr<MainWindow> window = fixture.makeWindow();
        bench::present(*window, image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        const bool drawn = qobject_cast<DraftView *>(window->rootView().sectionContent());
        state.ResumeTiming();
        if (!drawn) {
            state.SkipWithError("the first show did not show the draft section");
            break;
        }
    }
}

template <typename View> void showSection(benchmark::State &state, MainSection section)
{
    SectionsFixture fixture;
    QImage image = windowImage();
    const std::unique_ptr<MainWindow> window = fixture.makeWindow();
    bench::present(*window, image);
    // Each change comes from another section, so that the section is made afresh every time.
    const MainSection other =
        section == MainSection::draft ? MainSection::history : MainSection::draft;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.nav().setSection(other);
        deleteReplacedViews();
        state.ResumeTiming();
        fixture.nav().setSection(section);
        bench::present(*window, image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        QWidget *content = window->rootView().sectionContent();
        const bool shown = qobject_cast<View *>(content) && content->isVisible();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the section did not appear");
            break;
        }
    }
    deleteReplacedViews();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("Baseline/emptyWidget", emptyWidget)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Window/firstShow", firstShow)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Section/draft", showSection<DraftView>, MainSection::draft)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Section/history", showSection<HistorySection>,
                                 MainSection::history)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Section/meetings", showSection<MeetingNotesView>,
                                 MainSection::notes)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::BaselineReporter reporter({"Baseline/emptyWidget"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
