// The state gallery's time per picture against the fixed 0.15 s of run loop per picture that
// a fixed wait would cost: one picture of a panel-sized card (a column of rows, 340 points
// wide), applied from the baseline and drawn dark at 2x to PNG, as a full run draws each one;
// and a full run over the registered states, where their views are registered.

#include "app/AppModel.h"
#include "gallery/GalleryServiceFactory.h"
#include "gallery/StateGallery.h"
#include "platform/Defaults.h"
#include "platform/Runtime.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

constexpr double kFixedWait = 0.15; // seconds of run loop per picture
const QString kBenchKind = QStringLiteral("bench-card");

std::unique_ptr<QWidget> sampleView(const StateGallery::ViewRequest&) {
    auto view = std::make_unique<QWidget>();
    view->setFixedWidth(340);
    auto* column = new QVBoxLayout(view.get());
    for (int i = 0; i < 24; ++i) {
        auto* row = new QLabel(QStringLiteral("claude \u00B7 storefront %1 \u00B7 64% CPU").arg(i));
        row->setWordWrap(true);
        column->addWidget(row);
    }
    return view;
}

AppModel* benchModel() {
    static platform::MemoryDefaults defaults;
    static AppModel* model = [] {
        Runtime::inert = true;
        platform::Defaults::install(&defaults);
        static GalleryServiceFactory factory;
        return new AppModel(factory);
    }();
    return model;
}

void BM_Picture(benchmark::State& state) {
    AppModel& model = *benchModel();
    size_t bytes = 0;
    for (auto _ : state) {
        StateGallery::base(model, true);
        auto view = StateGallery::build(kBenchKind, {model, {}, {}, {}, {}});
        const auto png = StateGallery::png(view.get(), true);
        bytes = png ? size_t(png->size()) : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

// Light and dark of every registered state; only meaningful once every kind has its view.
void BM_FullRun(benchmark::State& state) {
    AppModel& model = *benchModel();
    QTemporaryDir out;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            StateGallery::renderAll(model, out.path(), StateGallery::states(), [](auto&) {}));
    state.counters["pictures"] = double(2 * StateGallery::states().size());
}

BENCHMARK(BM_Picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StateGallery::registerStandardViews();
    StateGallery::registerView(kBenchKind, &sampleView);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double picture = reporter.seconds["BM_Picture"];
    if (picture > 0)
        std::printf("Gallery picture (panel-sized card, 2x PNG): %.1f ms, fixed wait %.0f ms, "
                    "picture / fixed wait: %.3fx\n",
                    picture * 1e3, kFixedWait * 1e3, picture / kFixedWait);
    double run = 0;
    for (const auto& [name, seconds] : reporter.seconds)
        if (name.rfind("BM_FullRun", 0) == 0) run = seconds;
    const size_t pictures = 2 * StateGallery::states().size();
    bool allViews = true;
    for (const char* kind : {StateGallery::ViewKind::panel, StateGallery::ViewKind::window,
                             StateGallery::ViewKind::settings, StateGallery::ViewKind::onboarding})
        allViews &= StateGallery::hasView(QString::fromLatin1(kind));
    if (run > 0 && pictures > 0)
        std::printf(
            "Full run: %zu pictures, %.1f ms a picture, fixed wait %.0f ms, ratio %.3fx%s\n",
            pictures, run / double(pictures) * 1e3, kFixedWait * 1e3,
            run / double(pictures) / kFixedWait,
            allViews ? "" : " (views not all registered: failed pictures are cheap)");
    benchmark::Shutdown();
    return 0;
}
