// Painting the pill's animated pieces: the listening card with its level bars and one strand
// field frame, each beside an empty card of the same size painted in the same run. And the
// pill's update for one partial transcript beside one plain label's new text.
#include "BaselineReporter.h"

#include "Keychain.h"
#include "Meter/LevelMeter.h"
#include "Model/AppModel.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Pill/PillController.h"
#include "Pill/PillRootView.h"
#include "Views/StrandField.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace talmora;

namespace {

// The pill's dark card with its outline, and nothing in it.
void paintEmptyCard(QImage &image)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(16, 10, image.width() - 32, image.height() - 26), 22, 22);
    painter.fillPath(shape, QColor(0x05, 0x05, 0x05));
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.drawPath(shape);
}

void emptyCard(benchmark::State &state)
{
    QImage image(432, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paintEmptyCard(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The model and the pill's controller on fake paths, notifications and keychain, listening.
class ListeningPill
{
public:
    ListeningPill()
    {
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        Keychain::install(&m_keychain);
        AppModel::Environment environment;
        environment.serviceURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        model = std::make_unique<AppModel>(environment);
        PillController::Environment pillEnvironment;
        pillEnvironment.screens = [] {
            return QList<PillScreen>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true}};
        };
        pillEnvironment.pointer = [] { return QPoint(10, 10); };
        pill = std::make_unique<PillController>(*model, pillEnvironment);
        pill->setPhase(PillController::Phase::listening());
    }
    ~ListeningPill()
    {
        pill.reset();
        model.reset();
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }
    ListeningPill(const ListeningPill &) = delete;
    ListeningPill &operator=(const ListeningPill &) = delete;

    // The root view on the panel's size, showing the listening card.
    std::unique_ptr<PillRootView> makeView() const
    {
        auto view = std::make_unique<PillRootView>(*pill);
        view->resize(pillPanelSize(pill->canvas(), pill->placement()));
        view->refresh();
        return view;
    }

private:
    QTemporaryDir m_folder;
    FakePaths m_paths{m_folder.path()};
    FakeNotifyCenter m_center;
    FakeKeychain m_keychain;

public:
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PillController> pill;
};

// Partial transcripts as they arrive: each a word longer, in turns of two.
const QString kPartials[2] = {QStringLiteral("so the plan for the week is to finish the draft"),
                              QStringLiteral("so the plan for the week is to finish the draft on")};

void listeningCard(benchmark::State &state)
{
    ListeningPill listening;
    listening.model->meter().setLevel(0.6f);
    const std::unique_ptr<PillRootView> view = listening.makeView();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One plain label taking the next partial transcript, laid out in its row.
void labelText(benchmark::State &state)
{
    QWidget row;
    auto *label = new QLabel(&row);
    label->setTextFormat(Qt::PlainText);
    row.resize(400, 44);
    std::size_t turn = 0;
    for (auto _ : state) {
        label->setText(kPartials[turn++ % 2]);
        label->adjustSize();
        benchmark::DoNotOptimize(label->sizeHint());
    }
}

// The pill's view, showing the listening card, updates for a partial transcript the model took.
// The model takes it outside the timing, silenced: it also keeps the words for recovery on disk,
// which costs far more than the view and is no part of the pill.
void partialTranscript(benchmark::State &state)
{
    ListeningPill listening;
    const std::unique_ptr<PillRootView> view = listening.makeView();
    AppModel &model = *listening.model;
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker silent(&model);
            model.handlePartial(kPartials[turn++ % 2]);
        }
        state.ResumeTiming();
        Q_EMIT model.liveTextChanged();
    }
}

void strandFrame(benchmark::State &state)
{
    StrandField field(0.6, 0.3, QColor(0xF4, 0xF3, 0xEE), {0.84, 0.86}, 0.22, 24, 0.06, 0.94,
                      false);
    QImage image(432, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        field.paintFrame(painter, image.size(), field.nextFrame());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("Baseline/emptyCard", emptyCard);
    benchmark::RegisterBenchmark("Pill/listeningCard", listeningCard);
    benchmark::RegisterBenchmark("Pill/strandFrame", strandFrame);
    benchmark::RegisterBenchmark("Baseline/labelText", labelText);
    benchmark::RegisterBenchmark("Pill/partialTranscript", partialTranscript);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::BaselineReporter reporter({"Baseline/emptyCard", "Baseline/labelText"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
