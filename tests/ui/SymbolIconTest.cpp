/*
 * Checks that SymbolIcon's glyph table and the symbol names the views ask for match both ways.
 * namesInUse asks each model for the symbols it can produce and adds the names views draw
 * directly. The first test draws every such name and checks it is present, shaped and tinted. The
 * second fails for any table entry no view uses. The third checks that an unknown name gives an
 * empty image and a single warning.
 */
#include "ui/panel/SymbolIcon.h"
#include "app/SetupChecks.h"
#include "LogRecorder.h"
#include "process/ToolBrands.h"
#include "record/MachineStatus.h"
#include "ui/onboarding/model/DoneStepModel.h"
#include "ui/onboarding/model/IPhoneStepModel.h"
#include "ui/onboarding/model/LidStepModel.h"
#include "ui/onboarding/model/StayAwakeStepModel.h"
#include "ui/onboarding/model/WelcomeStepModel.h"
#include "ui/panel/model/AwakeState.h"
#include "ui/panel/DeviceGlyph.h"
#include "ui/panel/model/NowTabModel.h"
#include "ui/panel/model/PanelAttentionModel.h"
#include "ui/panel/model/PanelJobRowModel.h"
#include "ui/panel/model/PanelRingModel.h"
#include "ui/panel/model/PanelRunningModel.h"
#include "ui/panel/model/VitalSheet.h"
#include "ui/panel/model/VitalsStripModel.h"
#include "ui/panel/model/PanelRunningModel.h"
#include "ui/window/model/MainWindowModel.h"
#include "ui/settings/model/SettingsModel.h"

#include "ui/panel/model/PanelPhoneRowModel.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <set>

namespace {

// Every symbol name the views can ask for.
std::set<QString> namesInUse() {
    // These are names views draw without going through a model, plus the brand fallback symbol.
    std::set<QString> names = {"cup.and.saucer.fill", "terminal", "terminal.fill",
                               QString::fromLatin1(ToolBrands::defaultSymbol)};
    for (const auto& [kind, symbol] : ToolBrands::symbols())
        names.insert(symbol);
    // A device glyph may have a back and a front layer; an empty layer name means that layer is
    // absent and is skipped.
    for (DeviceKind kind : {DeviceKind::laptop, DeviceKind::mini, DeviceKind::studio,
                            DeviceKind::tower, DeviceKind::display}) {
        const DeviceGlyph::Layers l = DeviceGlyph::layers(kind);
        for (const QString& s : {l.back, l.front})
            if (!s.isEmpty()) names.insert(s);
    }
    // All power-flag combinations with percents taken on either side of 20 and 50, so the laptop
    // ring reports each chip symbol it picks for these states.
    for (bool battery : {false, true})
        for (bool ac : {false, true})
            for (bool charging : {false, true})
                for (int percent : {0, 20, 21, 50, 51, 100}) {
                    AwakeState s;
                    s.hasBattery = battery;
                    s.onAC = ac;
                    s.charging = charging;
                    s.percent = percent;
                    names.insert(PanelRingModel::make(s, DeviceKind::laptop).chipSymbol);
                }
    // The vitals: each sheet's symbol (both temperature symbols), every warning and the "?".
    for (std::optional<qint64> thermal : {std::optional<qint64>(0), std::optional<qint64>(3)}) {
        // These readings are filled in so the warnings list has entries to draw from; thermal runs
        // at 0 and 3.
        MachineStatus s;
        s.thermal = thermal;
        s.swapUsed = 8;
        s.ram.pressure = 4;
        s.fan = FanInfo{3000, 1};
        s.diskFree = 5;
        for (Vital v : allVitals)
            names.insert(VitalSheet::make(v, s).icon);
        for (const auto& w : VitalsStripModel::warningsOf(s))
            names.insert(w.icon);
    }
    names.insert(QStringLiteral("questionmark.circle"));
    // The job list: every state's symbol, the dot of a job without one, the folder button.
    for (const Job::State& state : {Job::needsYou(Job::Reason::permission), Job::running(),
                                    Job::done(), Job::failed(), Job::cancelled(), Job::stuck()}) {
        Job job;
        job.state = state;
        names.insert(PanelJobRowModel::make(job, QDateTime::currentDateTimeUtc()).glyphSymbol);
    }
    names.insert(PanelJobRowModel::make(Job{}, QDateTime::currentDateTimeUtc()).glyphSymbol);
    names.insert("folder");
    // The setup issues and their dismiss button; the question button of an app row.
    for (SetupIssue::Kind kind : SetupIssue::allKinds)
        names.insert(SetupChecks::make(kind).symbol);
    names.insert("xmark");
    names.insert("questionmark.circle");
    // The Running card and its server rows, paused or not, growing or busy; the attention card.
    {
        // A default-constructed model still carries the card's fixed symbols.
        const PanelRunningModel running;
        names.insert(running.symbol);
        names.insert(running.strainSymbol);
        DevServerInfo s;
        s.pid = 1234;
        s.exposed = true;
        for (bool paused : {false, true}) {
            s.paused = paused;
            const PanelServerRowModel row = PanelServerRowModel::make(s);
            names.insert(row.pauseSymbol);
            names.insert(row.stopSymbol);
            for (const auto& mark : row.marks)
                names.insert(mark.symbol);
        }
        // Clearing paused and adding growth (1 to 3 GB over 20 minutes) and then a busy spell
        // (120% CPU for 15 minutes) makes memoryOf return a symbol, which is dereferenced without
        // a check.
        s.paused.reset();
        s.gb = 3;
        s.gbWas = 1;
        s.gbWasMin = 20;
        names.insert(*PanelServerRowModel::memoryOf(s).symbol);
        s.gbWas.reset();
        s.cpu = 120;
        s.busyMin = 15;
        names.insert(*PanelServerRowModel::memoryOf(s).symbol);
        names.insert(PanelAttentionModel{}.symbol);
        names.insert(NowTabModel{}.allAppsSymbol);
    }
    // The main window's sidebar.
    for (PanelTab tab : allPanelTabs)
        names.insert(MainWindowModel::symbol(tab));
    // The settings window: the battery row both ways, the phone, widget and feedback rows.
    for (bool ac : {false, true})
        names.insert(SettingsModel::batterySymbol(ac));
    for (const QString& s : {SettingsModel::iPhoneSymbol, SettingsModel::widgetLiveSymbol,
                             SettingsModel::allInPlaceSymbol, SettingsModel::feedbackSymbol})
        names.insert(s);
    // The onboarding's steps: headers, cards, points, status lines, rows and buttons.
    {
        using Onboarding::AwakeMode;
        // Headers may have no symbol; only present ones are collected.
        const auto header = [&](const StepHeaderText& h) {
            if (h.symbol) names.insert(*h.symbol);
        };
        header(WelcomeStepModel().header);
        names.insert(WelcomeStepModel().hintSymbol);
        for (AwakeMode mode : {AwakeMode::automatic, AwakeMode::off}) {
            const auto s = StayAwakeStepModel::make(mode);
            header(s.header);
            for (const auto& o : s.options)
                names.insert(o.symbol);
        }
        // Both lid setups are visited so the ready and broken status symbols are both collected;
        // status is dereferenced unchecked.
        for (AwakeEngine::LidSetup setup :
             {AwakeEngine::LidSetup::ready, AwakeEngine::LidSetup::broken}) {
            const auto l = LidStepModel::make(setup);
            header(l.header);
            for (const auto& p : l.points)
                names.insert(p.symbol);
            names.insert(l.status->symbol);
        }
        const auto d = DoneStepModel::make(AwakeMode::off, true, AwakeEngine::LidSetup::ready,
                                           CloudSync::PhoneLink::connected);
        header(d.header);
        for (const auto& r : d.rows)
            names.insert(r.symbol);
        // Every copied and phone-link combination, since the copy and line symbols can depend on
        // either.
        for (bool copied : {false, true})
            for (auto phone : {CloudSync::PhoneLink::connected, CloudSync::PhoneLink::notSeen}) {
                const auto i = IPhoneStepModel::make(phone, {}, copied);
                names.insert(i.copySymbol);
                names.insert(i.shareSymbol);
                names.insert(i.placeholderSymbol);
                names.insert(i.lineSymbol);
            }
    }
    // The phone row's looks, the analytics cards' title and the window button.
    for (const auto& state : {CloudSync::State::syncing(), CloudSync::State::disabled("off")})
        names.insert(PanelPhoneRowModel::make(state, CloudSync::PhoneLink::notSeen).symbol);
    names.insert("chart.bar");
    names.insert("macwindow");
    return names;
}

// Mean alpha over all pixels, from 0 for empty to 1 for fully opaque; a glyph filling half a 48x48
// image gives about 0.5.
double coverage(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum / (image.width() * image.height());
}

} // namespace

TEST(SymbolIcon, EveryNameInUseHasAGlyphThatDraws) {
    LogRecorder log;
    for (const QString& name : namesInUse()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(SymbolIcon::has(name));
        // 24 points at a device pixel ratio of 2 must give 48x48 pixels.
        const QImage image = SymbolIcon::image(name, 24, Qt::red, 2);
        ASSERT_EQ(image.size(), QSize(48, 48));
        const double c = coverage(image);
        EXPECT_GT(c, 0.05); // visibly there ...
        EXPECT_LT(c, 0.9);  // ... and a shape, not a filled square
        // Tinted: every pixel that shows is the colour asked for.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // Only an opaque centre is compared, because an outline glyph can leave the centre clear
        // and antialiased pixels are partly transparent.
        if (centre.alpha() == 255) {
            EXPECT_EQ(centre, QColor(Qt::red));
        }
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(SymbolIcon, EveryGlyphInTheTableIsInUse) {
    // With TOLVENOR_RENDER_DIR set, a strip of every glyph at 24 points is written there.
    if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
        const auto& t = SymbolIcon::table();
        // One 64-pixel cell per glyph, each painted 4 pixels in from its cell's edges at 56
        // pixels.
        QImage strip(int(t.size()) * 64, 64, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::white);
        QPainter p(&strip);
        int x = 0;
        for (const auto& [name, path] : t) {
            SymbolIcon::paint(p, QRectF(x + 4, 4, 56, 56), name, Qt::black);
            x += 64;
        }
        p.end();
        strip.save(dir + "/symbols.png");
    }

    // Together with the first test this makes the table and the names in use the same set.
    const std::set<QString> used = namesInUse();
    for (const auto& [name, path] : SymbolIcon::table())
        EXPECT_TRUE(used.count(name)) << name.toStdString() << " is never drawn";
}

TEST(SymbolIcon, AnUnknownNameDrawsNothingAndIsLoggedOnce) {
    LogRecorder log;
    EXPECT_FALSE(SymbolIcon::has("no.such.symbol"));
    EXPECT_TRUE(SymbolIcon::image("no.such.symbol", 10, Qt::black).isNull());
    // The second call asks for the same unknown name so the single log line below shows that a
    // repeat is not logged again.
    EXPECT_TRUE(SymbolIcon::image("no.such.symbol", 10, Qt::black).isNull());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, "tolvenor.panel");
    EXPECT_EQ(log.lines()[0].type, QtWarningMsg);
}
