// Painting the pill's animated pieces: the listening card with its level bars and one strand
// field frame, each beside an empty card of the same size painted in the same run.
#include "BaselineReporter.h"

#include "Keychain.h"
#include "Meter/LevelMeter.h"
#include "Model/MacModel.h"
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
#include <QPainter>
#include <QPainterPath>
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

void listeningCard(benchmark::State &state)
{
    QTemporaryDir folder;
    FakePaths paths(folder.path());
    Paths::install(&paths);
    FakeNotifyCenter center;
    NotifyCenter::install(&center);
    FakeKeychain keychain;
    Keychain::install(&keychain);
    {
        MacModel::Environment environment;
        environment.serviceURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        MacModel model(environment);
        PillController::Environment pillEnvironment;
        pillEnvironment.screens = [] {
            return QList<PillScreen>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true}};
        };
        pillEnvironment.pointer = [] { return QPoint(10, 10); };
        PillController pill(model, pillEnvironment);
        pill.setPhase(PillController::Phase::listening());
        model.meter().setLevel(0.6f);
        PillRootView view(pill);
        view.resize(pillPanelSize(pill.canvas(), pill.placement()));
        view.refresh();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    Keychain::install(nullptr);
    NotifyCenter::install(nullptr);
    Paths::install(nullptr);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::BaselineReporter reporter({"Baseline/emptyCard"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
