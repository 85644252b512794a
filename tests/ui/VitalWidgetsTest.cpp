// The vitals' widgets drawn off screen at 2x, in both schemes, and driven like a person would:
// dragging along a history chart, tapping the strip's cells. With TOLVENOR_RENDER_DIR set, the
// pictures are also written there as PNG files to look at.

#include "AppRig.h"
#include "explain/ModelRequest.h"
#include "LogRecorder.h"
#include "platform/fake/FakeLanguageModel.h"
#include "record/MachineStatus.h"
#include "support/WaitUntil.h"
#include "ui/panel/ChartPaint.h"
#include "ui/panel/ExplainPopover.h"
#include "ui/panel/model/LocalVitals.h"
#include "ui/panel/model/VitalSheet.h"
#include "ui/panel/PanelExplain.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelVitalGraph.h"
#include "ui/panel/PanelVitalsStrip.h"
#include "ui/panel/ProcessList.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Sparkline.h"
#include "ui/panel/Theme.h"
#include "ui/panel/UsageListView.h"
#include "ui/panel/UsageRow.h"
#include "ui/panel/VitalCell.h"
#include "ui/panel/VitalChart.h"
#include "ui/panel/VitalHistorySheet.h"
#include "ui/panel/VitalLegend.h"
#include "ui/WidgetImage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// Does nothing unless TOLVENOR_RENDER_DIR is set; the directory is created on first use.
void save(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

// Applies the scheme before sizing, because the height can depend on the theme's fonts. The height
// comes from heightForWidth when the widget reports one (> 0), otherwise from the size hint. The
// background is filled so the picture is not transparent. The widget is drawn at a device pixel
// ratio of 2, so a width of 360 gives an image 720 pixels wide. The saved name gets a "-dark" or
// "-light" suffix.
QImage render(QWidget& widget, Scheme scheme, const QString& name, int width) {
    Theme::apply(&widget, scheme);
    widget.setAutoFillBackground(true);
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                          : widget.sizeHint().height());
    const QImage image = WidgetImage::render(&widget, 2);
    save(image, name + (scheme == Scheme::dark ? "-dark" : "-light"));
    return image;
}

// Compares only red, green and blue; alpha is checked separately by the callers.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Sends the event synchronously. The changing button is always the left one; `buttons` is the held
// state after the event, so a release passes Qt::NoButton.
void press(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press and a release at the widget's centre, as a click would produce.
void tap(QWidget* w) {
    const QPointF c = QRectF(w->rect()).center();
    press(w, QEvent::MouseButtonPress, c, Qt::LeftButton);
    press(w, QEvent::MouseButtonRelease, c, Qt::NoButton);
}

// One firing of a running timer, without waiting for it.
void fire(QTimer* timer) {
    // A QTimerEvent carrying the timer's own id makes the QTimer emit timeout at once, so the test
    // need not wait out the interval.
    QTimerEvent e(timer->timerId());
    QCoreApplication::sendEvent(timer, &e);
}

// n evenly spaced values, both ends included: rising(3, 0, 10) gives 0, 5 and 10.
std::vector<double> rising(size_t n, double from, double to) {
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(from + (to - from) * double(i) / double(n - 1));
    return out;
}

// A snapshot with everything the vitals show.
MachineStatus busyStatus() {
    // The first app's CPU cycles through 150 to 179 over the 120 top samples (i % 30), so sample
    // 109 reads 169. The long helper name makes a row cut its text, and the third list gives the
    // watts shown as "· 6.2 W". A temperature of 96.4 with thermal state 1 is what brings up the
    // heat question later on.
    MachineStatus s;
    s.cpu = 91;
    s.cpuHistory = std::vector<double>(60, 92);
    s.ram.used = 14.2;
    s.ram.total = 16;
    s.ram.pressure = 2;
    s.temp = 96.4;
    s.thermal = 1;
    s.swapUsed = 4.6;
    s.fan = FanInfo{5200, 0.9};
    s.diskFree = 8.3;
    AppInfo a;
    a.title = "Xcode";
    a.cpu = 180;
    a.gb = 3.4;
    a.procs = 4;
    a.lead = "Xcode";
    AppInfo b = a;
    b.title = "node";
    b.cpu = 64;
    b.gb = 1.2;
    s.apps = std::vector<AppInfo>{a, b};
    std::vector<TopSample> top;
    for (int i = 0; i < 120; ++i)
        top.push_back(
            TopSample{{"Xcode", "node", "a-very-long-helper-process-name-that-runs", "zsh"},
                      {150 + i % 30, 60, 12, 0},
                      std::vector<double>{6.2, 2.1, 0.4, 0}});
    s.cpuTop = top;
    return s;
}

// 120 local samples per history. They replace the snapshot's own lists in withLocalHistories, so a
// CPU sheet built from them ends at 95 rather than 92.
LocalVitals busyLocal() {
    LocalVitals v;
    v.cpuPercent = 91;
    v.cpuHistory = rising(120, 40, 95);
    v.usedHistory = rising(120, 10, 14.2);
    v.temperatureHistory = rising(120, 60, 100);
    return v;
}

// Opaque pixels of a colour near `c` in the rows [top, bottom).
int countNear(const QImage& image, const QColor& c, int top, int bottom) {
    // The row range is clamped to the image. Pixels with alpha at 230 or below are skipped so that
    // anti-aliased edges do not count, and each channel may differ by up to 10.
    int n = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() > 230 && near(p, c, 10)) ++n;
        }
    return n;
}

} // namespace

TEST(ChartPaint, TheCurvePassesThroughEveryPointWithinTheTolerance) {
    EXPECT_TRUE(ChartPaint::smoothPolygon({}).isEmpty());
    EXPECT_EQ(ChartPaint::smoothPolygon({{3, 4}}), QPolygonF({QPointF(3, 4)}));
    // The points include a flat step (10,0 to 11,0), a steep climb and a repeated last point, so
    // edge cases of the curve are covered.
    const std::vector<QPointF> points = {{0, 10}, {10, 0}, {11, 0}, {20, 30}, {30, 30}, {30, 30}};
    const QPolygonF curve = ChartPaint::smoothPolygon(points, 0.1);
    // Every point is on it, in order (the repeated last one once).
    qsizetype from = 0;
    // Each search starts where the previous point was found, so the points must appear in their
    // order. The repeated last point is left out here and checked with back() below.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const qsizetype at = curve.indexOf(points[i], from);
        ASSERT_GE(at, from) << i;
        from = at;
    }
    EXPECT_EQ(curve.back(), points.back());
    for (const QPointF& pt : curve)
        EXPECT_TRUE(std::isfinite(pt.x()) && std::isfinite(pt.y()));
    // A straight run needs no pieces in between; a bend is cut finer with a finer tolerance.
    EXPECT_EQ(ChartPaint::smoothPolygon({{0, 0}, {10, 0}, {20, 0}}).size(), 3);
    // A finer tolerance (0.1 rather than 2) gives more points on the curved parts.
    EXPECT_GT(curve.size(), ChartPaint::smoothPolygon(points, 2).size());
}

TEST(ChartPaint, RibbonIsTheLinesOutlineWithRoundCaps) {
    // A horizontal line of width 4: the round caps reach 2 past each end, and the sides lie 2
    // above and 2 below y = 10.
    const QPolygonF flat = ChartPaint::ribbon(QPolygonF({QPointF(0, 10), QPointF(100, 10)}), 4);
    const QRectF box = flat.boundingRect();
    EXPECT_NEAR(box.left(), -2, 1e-9);
    EXPECT_NEAR(box.right(), 102, 1e-9);
    EXPECT_NEAR(box.top(), 8, 1e-9);
    EXPECT_NEAR(box.bottom(), 12, 1e-9);
    // A single point or a zero width gives no outline at all.
    EXPECT_TRUE(ChartPaint::ribbon(QPolygonF({QPointF(0, 0)}), 4).isEmpty());
    EXPECT_TRUE(ChartPaint::ribbon(QPolygonF({QPointF(0, 0), QPointF(5, 5)}), 0).isEmpty());

    // Along a chart's line the band covers the line and nothing more than half its width away
    // (a little more at a join's mitre).
    const QPolygonF line =
        ChartPaint::smoothPolygon({{0, 50}, {10, 40}, {20, 45}, {30, 20}, {40, 22}, {50, 60}});
    const QPolygonF band = ChartPaint::ribbon(line, 2);
    // Shortest distance from the probe to the polyline: the probe is projected onto each segment
    // with t clamped to [0, 1], and the nearest of these points wins. A segment of zero length
    // falls back to its start.
    const auto distance = [&](const QPointF& probe) {
        qreal best = 1e9;
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            const QPointF a = line[i], b = line[i + 1];
            const QPointF ab = b - a;
            const qreal len2 = QPointF::dotProduct(ab, ab);
            const qreal t =
                len2 > 0 ? std::clamp(QPointF::dotProduct(probe - a, ab) / len2, 0.0, 1.0) : 0;
            best = std::min(best, QLineF(probe, a + ab * t).length());
        }
        return best;
    };
    int outside = 0;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QLineF piece(line[i], line[i + 1]);
        // Unit normal of the piece, used to step sideways to either side.
        const QPointF n = QPointF(-piece.dy(), piece.dx()) / piece.length();
        for (qreal side : {-1.0, 1.0}) {
            // 0.8 from the centre is inside the half width of 1.
            EXPECT_TRUE(band.containsPoint(piece.center() + n * side * 0.8, Qt::WindingFill)) << i;
            const QPointF far = piece.center() + n * side * 2;
            // A point 2 to the side may lie near another piece at a bend. It is only required to
            // be outside when it is more than 1.3 from the whole line, which leaves room for a
            // mitre.
            if (distance(far) > 1.3) {
                EXPECT_FALSE(band.containsPoint(far, Qt::WindingFill)) << i;
                ++outside;
            }
        }
    }
    // Makes sure the outside check actually ran for enough probes.
    EXPECT_GT(outside, 20);
}

TEST(VitalWidgets, SparklineIsThresholdColouredAboveTheLevelAndEmptyWithoutValues) {
    LogRecorder log;
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Theme theme(scheme);
        // 40 values rising from 40 to 95, turning glow at 85.
        SparklineModel model{
            rising(40, 40, 95), PaletteColor::moonlight, {{85, PaletteColor::glow}}};
        // 400 × 120 pixels at ratio 2 gives the painter a 200 × 60 frame.
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            Sparkline::paint(p, QRectF(0, 0, 200, 60), model, theme);
        }
        save(image, scheme == Scheme::dark ? "sparkline-dark" : "sparkline-light");
        // The threshold lies at 0.255 of the height: the line is glow above, moonlight below.
        const int edge = int(0.255 * 120);
        const QColor glow = theme.color(PaletteColor::glow);
        const QColor moon = theme.color(PaletteColor::moonlight);
        EXPECT_GT(countNear(image, glow, 0, edge - 2), 10);
        EXPECT_EQ(countNear(image, glow, edge + 2, 120), 0);
        EXPECT_GT(countNear(image, moon, edge + 2, 120), 10);
        EXPECT_EQ(countNear(image, moon, 0, edge - 2), 0);
        // Clipped to its frame: nothing around it is touched.
        QImage framed(140, 60, QImage::Format_ARGB32_Premultiplied);
        framed.fill(Qt::transparent);
        {
            QPainter p(&framed);
            Sparkline::paint(p, QRectF(20, 20, 100, 20), model, theme);
        }
        for (int y = 0; y < framed.height(); ++y)
            for (int x = 0; x < framed.width(); ++x)
                if (!QRect(20, 20, 100, 20).contains(x, y)) {
                    ASSERT_EQ(qAlpha(framed.pixel(x, y)), 0) << x << "," << y;
                }

        // One value is a dot at most; nothing breaks.
        QImage dot(100, 40, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        {
            QPainter p(&dot);
            Sparkline::paint(p, QRectF(0, 0, 100, 40),
                             SparklineModel{{7}, PaletteColor::moonlight, {}}, theme);
        }

        QImage empty(100, 40, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        {
            QPainter p(&empty);
            Sparkline::paint(
                p, QRectF(0, 0, 100, 40),
                SparklineModel{{}, PaletteColor::moonlight, {{0.5, PaletteColor::glow}}}, theme);
        }
        // No values means nothing is drawn, even when a threshold is set.
        for (int y = 0; y < empty.height(); ++y)
            for (int x = 0; x < empty.width(); ++x)
                ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0);
    }
    // LogRecorder collects Qt warnings raised while it exists; painting must raise none.
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, UsageRowBarAndNameFitTheirRow) {
    LogRecorder log;
    const QString longName = "com.example.a-very-long-process-name-that-does-not-fit-here.helper";
    // The fields are the name, an optional icon, the value text, the bar's fraction and an
    // optional detail line.
    UsageRow zero(UsageRowModel{"idle", std::nullopt, "0%", 0, std::nullopt});
    UsageRow over(UsageRowModel{longName, QString("org.none"), "46% · 3.2 W", 1.7, std::nullopt});
    UsageRow half(UsageRowModel{"node", std::nullopt, "12%", 0.5, QString("a detail line")});
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        render(zero, scheme, "usage-row-zero", 320);
        render(over, scheme, "usage-row-long", 320);
        render(half, scheme, "usage-row-detail", 320);
    }
    // A fraction of 0 still shows a bar 3 wide.
    EXPECT_DOUBLE_EQ(zero.barRect().width(), 3);
    // A fraction above 1 (1.7) fills the track and no more.
    EXPECT_DOUBLE_EQ(over.barRect().width(), over.trackRect().width());
    EXPECT_NEAR(half.barRect().width(), half.trackRect().width() / 2, 1e-9);
    EXPECT_GT(half.height(), zero.height()); // the detail line
    // The track stops 12 short of the row's right edge.
    EXPECT_LE(over.trackRect().right(), over.width() - 12 + 1e-9);
    // Cut in the middle: its start and its end stay.
    const QString shown = over.shownName();
    EXPECT_NE(shown, longName);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("com.")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("helper")) << shown.toStdString();
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, HistorySheetFollowsTheDragAndListsTheSampleUnderIt) {
    LogRecorder log;
    MachineStatus s = busyStatus();
    // 120 local samples replace the snapshot's 60, so the CPU history ends at 95.
    s = busyLocal().withLocalHistories(s);
    VitalHistorySheet sheet(VitalSheet::make(Vital::cpu, s));
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(sheet, scheme, "sheet-cpu", 360);
    EXPECT_EQ(sheet.chart()->height(), 220);
    EXPECT_EQ(sheet.reading()->text(), "95%");
    EXPECT_EQ(sheet.age()->text(), "now");
    EXPECT_FALSE(sheet.liveBadge()->isVisibleTo(&sheet));
    // The averages list appears because the snapshot has top samples: 120 samples of 15 s make the
    // 30 minutes in the title.
    ASSERT_EQ(sheet.usageLists().size(), 1u); // the averages
    EXPECT_EQ(sheet.usageLists()[0]->list().title, "Over these 30 minutes, on average");
    ASSERT_TRUE(sheet.contributorsTitle());
    EXPECT_EQ(sheet.contributorsTitle()->text(), "Using the most CPU now");
    EXPECT_EQ(sheet.legend()->entries().size(), 1u);

    // Drag to ten samples back, then let go.
    VitalChart* chart = sheet.chart();
    const QRectF plot = VitalChart::plotRect(chart->rect(), chart->model());
    // The x axis counts minutes back from now: 10 samples of 15 s are 150 s, which is -2.5.
    const qreal x = VitalChart::xOf(plot, chart->model(), -2.5);
    // Pressing at the right edge selects the newest sample, index 119.
    press(chart, QEvent::MouseButtonPress, QPointF(plot.right() - 1, 40), Qt::LeftButton);
    EXPECT_EQ(sheet.model().selectedIndex(sheet.selected()), 119u);
    // Dragging to -2.5 selects 119 - 10 = 109, which is 2m 30s old.
    press(chart, QEvent::MouseMove, QPointF(x, 40), Qt::LeftButton);
    EXPECT_EQ(sheet.model().selectedIndex(sheet.selected()), 109u);
    EXPECT_EQ(sheet.age()->text(), "2m 30s ago");
    ASSERT_EQ(sheet.usageLists().size(), 1u);
    const auto& list = sheet.usageLists()[0]->list();
    // While a sample is selected, its own top list replaces the averages and the contributors
    // heading is hidden.
    EXPECT_EQ(list.title, "Using the most CPU 2m 30s ago");
    ASSERT_EQ(list.rows.size(), 4u);
    EXPECT_EQ(list.rows[0].value, "169% · 6.2 W"); // 150 + 109 % 30
    EXPECT_FALSE(sheet.contributorsTitle());
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(sheet, scheme, "sheet-cpu-selected", 360);
    // Letting go clears the selection and the sheet goes back to now and the averages.
    press(chart, QEvent::MouseButtonRelease, QPointF(x, 40), Qt::NoButton);
    EXPECT_FALSE(sheet.selected());
    EXPECT_EQ(sheet.age()->text(), "now");
    EXPECT_EQ(sheet.usageLists().size(), 1u);

    // A new model keeps the sheet as it is, drawn from newer values.
    VitalHistorySheetModel memory = VitalSheet::make(Vital::memory, s);
    // Memory's reading is the last local value, 14.2. Memory has no top history, so no lists
    // remain.
    sheet.setModel(memory);
    EXPECT_EQ(sheet.reading()->text(), "14.2 GB");
    EXPECT_TRUE(sheet.usageLists().empty());
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, HistorySheetCountsItsBigReadingToANewValue) {
    MachineStatus s = busyStatus();
    s = busyLocal().withLocalHistories(s);
    VitalHistorySheetModel model = VitalSheet::make(Vital::cpu, s);
    model.liveValue = 40;
    VitalHistorySheet sheet(model);
    // The first reading is set at once, without counting.
    EXPECT_EQ(sheet.reading()->text(), "40%"); // the first reading simply shows
    // Shown and sized, because a hidden sheet changes its reading at once without animating (see
    // the end of this test).
    sheet.resize(360, 600);
    sheet.show();

    model.liveValue = 80;
    sheet.setModel(model);
    ASSERT_EQ(sheet.counting()->state(), QAbstractAnimation::Running);
    // The target reading is known at once, while the label counts towards it.
    EXPECT_EQ(sheet.shown().reading, "80%");
    QStringList seen;
    // waitUntil polls repeatedly; each distinct label text is recorded until the animation stops.
    EXPECT_TRUE(waitUntil([&] {
        if (seen.isEmpty() || seen.last() != sheet.reading()->text())
            seen << sheet.reading()->text();
        return sheet.counting()->state() != QAbstractAnimation::Running;
    }));
    EXPECT_EQ(sheet.reading()->text(), "80%");
    // It passed through values between the two, upwards.
    seen.removeAll("80%");
    ASSERT_FALSE(seen.isEmpty());
    for (const QString& text : seen) {
        const int value = QString(text).remove('%').toInt();
        EXPECT_GE(value, 40) << text.toStdString();
        EXPECT_LT(value, 80) << text.toStdString();
    }

    // Hidden, a change shows at once.
    sheet.hide();
    model.liveValue = 12;
    sheet.setModel(model);
    EXPECT_EQ(sheet.reading()->text(), "12%");
}

TEST(VitalWidgets, EveryVitalSheetRendersFullAndCompact) {
    LogRecorder log;
    const MachineStatus s = busyLocal().withLocalHistories(busyStatus());
    for (Vital v : allVitals)
        for (bool compact : {false, true}) {
            VitalHistorySheetModel m = VitalSheet::make(v, s);
            m.compact = compact;
            VitalHistorySheet sheet(m);
            const QString name =
                QStringLiteral("sheet-%1%2").arg(vitalName(v).toLower(), compact ? "-compact" : "");
            for (Scheme scheme : {Scheme::light, Scheme::dark}) {
                const QImage image = render(sheet, scheme, name, 360);
                // A width of 360 at ratio 2 gives 720.
                EXPECT_EQ(image.width(), 720);
            }
            // Compact sheets use a 130 chart, show no help and have no usage lists.
            EXPECT_EQ(sheet.chart()->height(), compact ? 130 : 220);
            EXPECT_EQ(sheet.help()->isVisibleTo(&sheet), !compact);
            if (compact) {
                EXPECT_TRUE(sheet.usageLists().empty());
            }
        }
    // A single sample: drawn at its place, selectable.
    VitalHistorySheetModel single = VitalSheet::make(Vital::cpu, MachineStatus{});
    // A single value with no times around it.
    single.values = {42};
    VitalHistorySheet one(single);
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(one, scheme, "sheet-one-value", 360);
    // Any press on a one-value chart selects index 0.
    press(one.chart(), QEvent::MouseButtonPress, QPointF(10, 40), Qt::LeftButton);
    EXPECT_EQ(one.model().selectedIndex(one.selected()), 0u);
    EXPECT_EQ(one.age()->text(), "now");

    // An empty history and a sheet that is live.
    VitalHistorySheetModel empty = VitalSheet::make(Vital::temperature, MachineStatus{});
    empty.isLive = true;
    VitalHistorySheet sheet(empty);
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(sheet, scheme, "sheet-empty-live", 360);
    EXPECT_EQ(sheet.reading()->text(), "0°");
    EXPECT_TRUE(sheet.liveBadge()->isVisibleTo(&sheet));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, ShownSheetAsksForLiveReadingsOnceThenEveryMinute) {
    int asked = 0;
    VitalHistorySheetModel m = VitalSheet::make(Vital::cpu, MachineStatus{});
    // Only the request's run function is replaced; the sheet calls it.
    m.askLive.run = [&] { ++asked; };
    VitalHistorySheet sheet(m);
    // Nothing is asked before the sheet is shown.
    EXPECT_EQ(asked, 0);
    sheet.show();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(sheet.liveTimer()->isActive());
    // Then once a minute while shown; hiding stops the timer.
    EXPECT_EQ(sheet.liveTimer()->interval(), 60'000);
    fire(sheet.liveTimer());
    EXPECT_EQ(asked, 2);
    sheet.hide();
    EXPECT_FALSE(sheet.liveTimer()->isActive());

    // Without a request the timer runs and does nothing.
    VitalHistorySheet quiet(VitalSheet::make(Vital::cpu, MachineStatus{}));
    quiet.show();
    fire(quiet.liveTimer());
    EXPECT_EQ(asked, 2);
}

TEST(VitalWidgets, StripShowsItsCellsAndWarnings) {
    LogRecorder log;
    struct Case {
        QString name;
        MachineStatus status;
        LocalVitals local;
    };
    // calm has no temperature, which is what the case name "two cells" refers to.
    MachineStatus calm;
    calm.cpu = 12;
    calm.ram.used = 9.4;
    calm.ram.total = 16;
    calm.ram.pressure = 1;
    LocalVitals calmLocal = busyLocal();
    calmLocal.cpuHistory = rising(120, 8, 20);
    // few has only four CPU values and nothing else.
    LocalVitals few;
    few.cpuHistory = {1, 2, 3, 4};
    MachineStatus cool = calm;
    cool.temp = 48;
    for (const Case& c : std::vector<Case>{{"strip-busy", busyStatus(), busyLocal()},
                                           {"strip-calm-two-cells", calm, calmLocal},
                                           {"strip-few-values", cool, few}}) {
        SCOPED_TRACE(c.name.toStdString());
        PanelVitalsStrip strip;
        strip.setModel(VitalsStripModel::make(c.status, c.local, true));
        for (Scheme scheme : {Scheme::light, Scheme::dark})
            render(strip, scheme, c.name, 328);
        // For each of the model's cells the view must match it: sparkline visible only when the
        // model has one, heat button only with heatQuestion, and the same tooltip.
        for (const auto& cell : strip.model().cells) {
            VitalCell* view = strip.cell(cell.vital);
            ASSERT_TRUE(view);
            EXPECT_EQ(view->sparkline()->isVisibleTo(view), cell.sparkline.has_value());
            EXPECT_EQ(view->heatButton()->isVisibleTo(view), cell.heatQuestion);
            EXPECT_EQ(view->toolTip(), cell.tooltip);
        }
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, TappingACellOpensOneGraphAtATime) {
    LogRecorder log;
    AppRig rig;
    PanelVitalsStrip strip;
    MachineStatus s = busyStatus();
    // setStatus comes before attach; the rig's monitors have no readings yet.
    strip.setStatus(s);
    strip.attach(*rig.model);
    // The monitors have no readings yet: no cell opens a graph.
    ASSERT_TRUE(strip.cell(Vital::cpu));
    // Without readings the tap opens nothing.
    tap(strip.cell(Vital::cpu));
    EXPECT_FALSE(strip.graphOf());
    EXPECT_FALSE(strip.graphPopover());

    // With live histories of five values the cells open their graphs.
    strip.setModel(VitalsStripModel::make(
        s,
        [] {
            LocalVitals v;
            v.cpuHistory = {10, 20, 30, 40, 50};
            v.usedHistory = {8, 8, 8, 8, 9};
            v.temperatureHistory = {50, 51, 52, 53};
            return v;
        }(),
        false));
    strip.show();
    std::vector<std::optional<Vital>> seen;
    // Records graphOf on every change, to check the order of changes at the end.
    QObject::connect(&strip, &PanelVitalsStrip::graphOfChanged,
                     [&] { seen.push_back(strip.graphOf()); });
    tap(strip.cell(Vital::cpu));
    EXPECT_EQ(strip.graphOf(), Vital::cpu);
    QPointer<QWidget> first = strip.graphPopover();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    auto* graph = first->findChild<PanelVitalGraph*>();
    ASSERT_TRUE(graph);
    // The popover is 362 wide: the 360 sheet plus a 1-pixel border on each side.
    EXPECT_EQ(graph->width(), 360);
    // As wide as its sheet with the border around it, and wholly on the cell's screen, as tall
    // as that screen at most (the sheet scrolls inside it then).
    EXPECT_EQ(first->width(), 362);
    const QRect screen = strip.cell(Vital::cpu)->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(first->geometry()))
        << first->geometry().y() << "+" << first->height() << " on " << screen.height();
    EXPECT_EQ(graph->sheet()->model().title, "CPU");
    // The graph reads the monitors through the model: none yet.
    EXPECT_TRUE(graph->sheet()->model().values.empty());
    EXPECT_FALSE(graph->sheet()->model().askLive);

    // Opening another graph closes the first one. The popover is deleted later, so the posted
    // deletions are run before the QPointer is checked.
    tap(strip.cell(Vital::memory));
    EXPECT_EQ(strip.graphOf(), Vital::memory);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // closed and gone
    ASSERT_TRUE(strip.graphPopover());
    EXPECT_TRUE(strip.graphPopover()->isVisible());

    // A cell with four values opens nothing and leaves the open graph alone.
    tap(strip.cell(Vital::temperature));
    EXPECT_EQ(strip.graphOf(), Vital::memory);

    // The popover closing by itself (a click outside, Escape) clears the choice.
    strip.graphPopover()->hide();
    EXPECT_FALSE(strip.graphOf());
    EXPECT_EQ(seen, (std::vector<std::optional<Vital>>{Vital::cpu, Vital::memory, std::nullopt}));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, WarmTemperatureAsksWhyOnlyWhereTheModelExists) {
    LogRecorder log;
    platform::FakeLanguageModel model;
    model.hold(); // the question stays asked while the test looks
    // Installs the fake model process-wide for the code under test; it is removed again at the
    // end.
    platform::LanguageModel::install(&model);
    {
        AppRig rig;
        PanelVitalsStrip strip;
        MachineStatus s = busyStatus(); // 96.4 degrees, thermal state fair
        strip.setStatus(s);
        strip.attach(*rig.model);
        strip.show();
        VitalCell* temp = strip.cell(Vital::temperature);
        ASSERT_TRUE(temp);
        ASSERT_TRUE(temp->heatButton()->isVisibleTo(temp));
        EXPECT_FALSE(strip.cell(Vital::cpu)->heatButton()->isVisibleTo(&strip));
        // The heat button carries its own tooltip, which names the on-device model.
        EXPECT_EQ(temp->heatButton()->toolTip(), "Why is it warm? Ask Apple Intelligence");

        // The press opens the explanation only, not the graph.
        const QPointF centre = QRectF(temp->heatButton()->rect()).center();
        // The press goes to the button itself, not to the cell behind it.
        press(temp->heatButton(), QEvent::MouseButtonPress, centre, Qt::LeftButton);
        press(temp->heatButton(), QEvent::MouseButtonRelease, centre, Qt::NoButton);
        EXPECT_TRUE(strip.askHeat());
        EXPECT_FALSE(strip.graphOf());
        auto* popover = strip.findChild<ExplainPopover*>();
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isVisible());
        EXPECT_EQ(popover->content()->model().state, PanelExplainModel::State::asking);
        // Closing deletes the popover later; once the deletions run, askHeat clears.
        popover->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(strip.askHeat());

        // 94 degrees at a nominal thermal state is calm: no question.
        s.temp = 94;
        s.thermal = 0;
        strip.setStatus(s);
        EXPECT_FALSE(strip.cell(Vital::temperature)->heatButton()->isVisibleTo(&strip));
        // Without the on-device model there is never a question.
        s.temp = 112;
        model.setSupported(false);
        strip.setStatus(s);
        // In this strip the temperature cell is the third one. At 112 degrees it reads harm, yet
        // no question appears.
        EXPECT_EQ(strip.model().cells[2].level, Reading::harm);
        EXPECT_FALSE(strip.cell(Vital::temperature)->heatButton()->isVisibleTo(&strip));
    }
    // Closing the held fake model lets the pending request finish. Waiting on the pool keeps any
    // worker from outliving the test, processing events delivers its results, and only then is the
    // model uninstalled.
    model.close();
    ModelRequest::pool().waitForDone();
    QCoreApplication::processEvents();
    platform::LanguageModel::install(nullptr);
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, OpenPopoversFollowASwitchOfTheSchemeLikeThePanel) {
    // A history popover and a question popover open over a panel that follows the person's
    // scheme; the desktop switches each way while they are open.
    LogRecorder log;
    platform::FakeLanguageModel model;
    model.hold();
    platform::LanguageModel::install(&model);
    // The shared follower keeps its scheme across tests, so the test starts from whatever it holds
    // and switches to the opposite.
    SchemeFollower& follower = SchemeFollower::shared();
    const Scheme person = follower.scheme();
    const Scheme other = person == Scheme::dark ? Scheme::light : Scheme::dark;
    {
        AppRig rig;
        PanelVitalsStrip strip;
        // The strip follows the scheme like the panel does; the popovers are expected to follow
        // with it.
        follower.follow(&strip);
        MachineStatus s = busyStatus();
        strip.setStatus(s);
        strip.attach(*rig.model);
        LocalVitals vitals;
        vitals.cpuHistory = {10, 20, 30, 40, 50};
        // Only CPU has five values here, so its graph can open.
        strip.setModel(VitalsStripModel::make(s, vitals, false));
        strip.show();
        tap(strip.cell(Vital::cpu));
        QPointer<QWidget> graph = strip.graphPopover();
        ASSERT_TRUE(graph);
        QWidget* heatButton = strip.cell(Vital::temperature)->heatButton();
        const QPointF centre = QRectF(heatButton->rect()).center();
        // The heat question opens while the graph stays open.
        press(heatButton, QEvent::MouseButtonPress, centre, Qt::LeftButton);
        press(heatButton, QEvent::MouseButtonRelease, centre, Qt::NoButton);
        QPointer<ExplainPopover> heat = strip.findChild<ExplainPopover*>();
        ASSERT_TRUE(heat);
        ASSERT_TRUE(graph->isVisible() && heat->isVisible());

        // Checks both popovers, the sheet inside the graph and the question's content. Pixel (2,
        // 2) lies just inside the hairline, so it shows the plate's colour.
        const auto expectIn = [&](Scheme scheme) {
            const std::string which = scheme == Scheme::dark ? "dark" : "light";
            for (QWidget* popover : {graph.data(), static_cast<QWidget*>(heat.data())}) {
                EXPECT_EQ(Theme::of(popover).scheme(), scheme) << which;
                // What is drawn: the plate just inside the hairline.
                EXPECT_EQ(popover->grab().toImage().pixelColor(2, 2),
                          Theme(scheme).windowBackground())
                    << which;
            }
            auto* sheet = graph->findChild<VitalHistorySheet*>();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(Theme::of(sheet).scheme(), scheme) << which;
            EXPECT_EQ(Theme::of(heat->content()).scheme(), scheme) << which;
        };
        expectIn(person);
        // Emitting the signal directly stands in for the desktop switching its scheme.
        emit follower.schemeChanged(other);
        expectIn(other);
        emit follower.schemeChanged(person);
        expectIn(person);
        // Closes both popovers and runs the deferred deletions before the strip goes out of scope.
        heat->close();
        graph->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Same teardown as in the heat question test.
    model.close();
    ModelRequest::pool().waitForDone();
    QCoreApplication::processEvents();
    platform::LanguageModel::install(nullptr);
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(VitalWidgets, ContributorsAreListedAsAppRows) {
    MachineStatus s = busyStatus();
    s.cpuTop.reset(); // no averages: up to five contributors
    VitalHistorySheet sheet(VitalSheet::make(Vital::cpu, s));
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(sheet, scheme, "sheet-cpu-contributors", 360);
    ASSERT_TRUE(sheet.contributors());
    // Only the two running apps have CPU, so the list has 2 rows and no averages list.
    EXPECT_EQ(sheet.contributors()->rows().size(), 2u); // Xcode and node
    EXPECT_TRUE(sheet.usageLists().empty());
}
