// A hook event's text on its way to the panel. One session waits for approval; its tool's name
// is 4 characters or 300 KB long: the event is read from the spool and applied, and its job row
// is built, laid out and drawn as the panel does when it opens. The long name must cost what the
// short one does. Beside it, the paragraph alone given the whole 300 KB word (what the view
// does without the cut at the source), and one tick of a spool that holds twenty 1 MiB events:
// a drain reads a few MiB, however many wait.

#include "BenchSandbox.h"
#include "RatioReporter.h"

#include "jobs/ClaudeCodeHooks.h"
#include "jobs/HookSpool.h"
#include "ui/panel/model/PanelJobRowModel.h"
#include "ui/panel/PanelJobRow.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
constexpr int kRowWidth = 312;

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray permissionRequest(int toolLength) {
    const QJsonObject event{{"session_id", "s1"},
                            {"hook_event_name", "PermissionRequest"},
                            {"cwd", "/home/x/code/storefront"},
                            {"tool_name", QString(toolLength, u'T')}};
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

void draw(QWidget& widget) {
    Theme::apply(&widget, Scheme::light);
    widget.resize(kRowWidth, widget.heightForWidth(kRowWidth));
    benchmark::DoNotOptimize(WidgetImage::render(&widget, 2));
}

// The event read from the spool and applied once; its row built, laid out and drawn, as at
// each opening of the panel.
void BM_JobRow(benchmark::State& state) {
    QTemporaryDir spoolFolder;
    write(spoolFolder.filePath("claude-1-1.json"), permissionRequest(int(state.range(0))));
    HookSpool spool(spoolFolder.path());
    const auto events = spool.take("claude", kNow);
    const auto update = ClaudeCodeHooks::apply(events.at(0).payload, kNow, {});
    const PanelJobRowModel model = PanelJobRowModel::make(*update->upserted(), kNow);
    for (auto _ : state) {
        PanelJobRow row(model);
        draw(row);
    }
}
BENCHMARK(BM_JobRow)->Arg(4)->Arg(40)->Arg(300'000)->Unit(benchmark::kMillisecond);

// The note's paragraph given the whole word: two lines at most, the word cut to one.
void BM_NoteParagraph(benchmark::State& state) {
    const QString note = QStringLiteral("Wants to use ") + QString(int(state.range(0)), u'T');
    for (auto _ : state) {
        PanelParagraph paragraph(note, 10.5);
        paragraph.setMaximumLines(2);
        draw(paragraph);
    }
}
BENCHMARK(BM_NoteParagraph)->Arg(4)->Arg(300'000)->Unit(benchmark::kMillisecond);

// One tick of a spool that twenty events of almost 1 MiB wait in; what it took is put back.
void BM_DrainBacklog(benchmark::State& state) {
    QTemporaryDir spoolFolder;
    const QByteArray event = permissionRequest(int(HookSpool::maxEventBytes) - 200);
    HookSpool spool(spoolFolder.path());
    int tick = 0;
    size_t taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 20; ++i) {
            const QString path = spoolFolder.filePath(QStringLiteral("claude-1-%1.json").arg(i));
            if (!QFile::exists(path)) write(path, event);
        }
        state.ResumeTiming();
        taken += spool.take("claude", kNow.addSecs(++tick)).size();
    }
    state.counters["events/tick"] = double(taken) / double(state.iterations());
}
BENCHMARK(BM_DrainBacklog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    BenchSandbox sandbox;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double shortRow = reporter.seconds["BM_JobRow/4"];
    const double longRow = reporter.seconds["BM_JobRow/300000"];
    if (shortRow > 0 && longRow > 0)
        std::printf("Job row with a 300 KB tool name: %.2f ms, with a 4-character one: %.2f ms; "
                    "long / short: %.2fx\n",
                    longRow * 1e3, shortRow * 1e3, longRow / shortRow);
    benchmark::Shutdown();
    return 0;
}
