// The history sheet's chart: 360 by 220 points drawn at 2x from 120 samples, as the sheet
// draws it (smooth curve, fading area, threshold-coloured line, warning rules, both axes),
// against the same samples drawn as a straight polyline in one colour in the same plot.
// Prints the time of a frame of each, their ratio, and whether the chart stays within a
// 4 ms frame.

#include "RatioReporter.h"
#include "ui/panel/Theme.h"
#include "ui/panel/VitalChart.h"
#include "ui/panel/model/VitalHistorySheetModel.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr QSizeF kChart(360, 220);

// Half an hour of CPU readings that cross the 85 % mark now and then.
VitalHistorySheetModel history() {
    VitalHistorySheetModel m;
    m.title = QStringLiteral("CPU");
    m.icon = QStringLiteral("cpu");
    for (int i = 0; i < 120; ++i)
        m.values.push_back(std::round(55 + 35 * std::sin(i / 9.0) + 8 * std::sin(i * 1.7)));
    m.marks = {{85, Reading::notice, QStringLiteral("flat out (85% for 15 min)")}};
    return m;
}

QImage canvas() {
    QImage image(int(kChart.width() * 2), int(kChart.height() * 2),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

void BM_SheetChart(benchmark::State& state) {
    const VitalHistorySheetModel model = history();
    const Theme theme(Scheme::light);
    QImage image = canvas();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        VitalChart::paint(p, QRectF(QPointF(0, 0), kChart), model, std::nullopt, theme);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_StraightPolyline(benchmark::State& state) {
    const VitalHistorySheetModel model = history();
    const Theme theme(Scheme::light);
    const QRectF plot = VitalChart::plotRect(QRectF(QPointF(0, 0), kChart), model);
    QImage image = canvas();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The same plot and scales as the chart, worked out once per frame as the chart does.
        const auto time = model.timeDomain();
        const auto value = model.valueDomain();
        QPolygonF line;
        for (const auto& pt : model.points())
            line << QPointF(
                plot.left() + (pt.minutes - time.low) / (time.high - time.low) * plot.width(),
                plot.bottom() - (pt.value - value.low) / (value.high - value.low) * plot.height());
        p.setPen(QPen(theme.color(PaletteColor::moonlight), VitalChart::lineWidth));
        p.drawPolyline(line);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_SheetChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightPolyline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double chart = reporter.seconds["BM_SheetChart"] * 1e3;
    const double line = reporter.seconds["BM_StraightPolyline"] * 1e3;
    if (chart > 0 && line > 0)
        std::printf("History chart, 120 samples at 360x220 (2x): %.2f ms a frame (%s 4 ms), "
                    "straight polyline %.2f ms, chart / polyline: %.1fx\n",
                    chart, chart < 4 ? "within" : "over", line, chart / line);
    benchmark::Shutdown();
    return 0;
}
