// The panel's widgets drawn off screen at 2x: each renders, in both schemes, with nothing said
// by our own log categories, and the pixels that carry a rule show it. With
// TOLVENOR_RENDER_DIR set, the pictures are also written there as PNG files to look at.

#include "LogRecorder.h"
#include "machine/AppIcons.h"
#include "platform/fake/FakeDesktopApps.h"
#include "ui/panel/AppIconView.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/model/AwakeState.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelRing.h"
#include "ui/panel/ProcessIcon.h"
#include "ui/panel/SegmentedControl.h"
#include "ui/panel/StayAwakeControls.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogo.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Writes only when TOLVENOR_RENDER_DIR is set and not empty. The results of mkpath and save are
// ignored, so a failed write never fails a test.
void save(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

// The widget drawn at 2x on the scheme's window colour.
QImage render(QWidget& widget, Scheme scheme, const QString& name, int width = 312) {
    // The scheme is applied before sizing, so the measured heights use the themed fonts.
    Theme::apply(&widget, scheme);
    widget.setAutoFillBackground(true);
    // The height comes from heightForWidth when the widget reports one above zero, as wrapping
    // content does; otherwise from sizeHint. The default width of 312 is the panel's content
    // width.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                          : widget.sizeHint().height());
    // The image is drawn at device pixel ratio 2, so each widget coordinate is doubled to find its
    // pixel, as the pixel checks below do.
    const QImage image = WidgetImage::render(&widget, 2);
    save(image, name + (scheme == Scheme::dark ? "-dark" : "-light"));
    return image;
}

// A colour blended over another at `opacity`, as the painter does.
QColor over(const QColor& top, qreal opacity, const QColor& bottom) {
    // A per-channel linear blend with alpha ignored. For example, white over black at 0.15 gives
    // 0.15 in each channel.
    const auto mix = [&](float a, float b) { return a * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

// Compares 8-bit RGB channels only and ignores alpha; a tolerance of 0 means the channels must be
// exactly equal.
bool near(const QColor& a, const QColor& b, int tolerance = 4) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour's "#rrggbb" name, for failure messages.
std::string describe(const QColor& c) {
    return c.name().toStdString();
}

// A manual hold in force with 5400 remaining, on battery at 57 %, with the lid override turned on
// and ready. The header and stay-awake tests share it.
AwakeState timedHold() {
    AwakeState s;
    s.manualOn = s.isHolding = s.holdInForce = true;
    s.remaining = 5400;
    s.hasBattery = true;
    s.percent = 57;
    s.onAC = false;
    s.watcherEnabled = true;
    s.lidOverride = true;
    s.lidSupportReady = true;
    return s;
}

} // namespace

// Only the image size, the 2.0 ratio and the absence of warnings are checked; the pictures
// themselves are for looking at through save.
TEST(PanelWidgets, HeaderDrawsItsStatesAtTwiceTheSize) {
    LogRecorder log;
    struct Case {
        QString name;
        AwakeState state;
        DeviceKind device;
    };
    std::vector<Case> cases;
    cases.push_back({"header-timed", timedHold(), DeviceKind::laptop});
    {
        AwakeState s;
        cases.push_back({"header-idle-mini", s, DeviceKind::mini});
    }
    {
        AwakeState s;
        s.agentHold = s.isHolding = s.holdInForce = s.watcherEnabled = true;
        s.matches = {"Claude Code", "Codex"};
        cases.push_back({"header-agents-studio", s, DeviceKind::studio});
    }
    {
        AwakeState s;
        s.manualOn = s.guardrailBlocked = true;
        s.hasBattery = true;
        s.percent = 12;
        s.onAC = false;
        cases.push_back({"header-guardrail", s, DeviceKind::laptop});
    }
    {
        AwakeState s;
        s.thermalBlocked = true;
        cases.push_back({"header-hot-tower", s, DeviceKind::tower});
    }
    {
        AwakeState s;
        s.manualOn = s.isHolding = s.holdInForce = true;
        cases.push_back({"header-display", s, DeviceKind::display});
    }
    // The trace sits inside the scheme loop, so a failure names its case.
    for (const Case& c : cases) {
        for (Scheme scheme : {Scheme::light, Scheme::dark}) {
            SCOPED_TRACE(c.name.toStdString());
            PanelHeader header;
            header.setModel(PanelHeaderModel::make(c.state, "Lab MacBook Pro", c.device));
            const QImage image = render(header, scheme, c.name);
            EXPECT_EQ(image.size(), header.size() * 2);
            EXPECT_EQ(image.devicePixelRatio(), 2.0);
        }
    }
    // The recorder collects warnings over every case and both schemes, so one warning anywhere
    // fails the test.
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

// 20 and 21 lie on either side of the colour threshold: at 20 % or less the arc is alert, above 20
// % it is okGreen.
TEST(PanelWidgets, RingArcTrackAndChipColours) {
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Theme theme(scheme);
        for (int percent : {20, 21}) {
            SCOPED_TRACE(percent);
            AwakeState s;
            s.hasBattery = true;
            s.onAC = false;
            s.percent = percent;
            PanelRing ring(40);
            ring.setModel(PanelRingModel::make(s, DeviceKind::laptop));
            const QImage image = render(ring, scheme, QStringLiteral("ring-%1").arg(percent),
                                        ring.sizeHint().width());
            // Points are taken relative to ringOrigin in a 40-point square: (20, 2) near the top,
            // (2, 20) at the left edge, and (38, 16) near the right edge. Each is doubled for the
            // 2x image.
            const QPointF o = ring.ringOrigin();
            const QColor window = theme.windowBackground();
            // The arc starts at the top and runs clockwise over a fifth of the ring; the
            // left side of the ring shows the track.
            const QColor arc =
                theme.color(percent <= 20 ? PaletteColor::alert : PaletteColor::okGreen);
            // The -8 device pixels put this point 4 points above the horizontal middle.
            const QColor atRight =
                image.pixelColor(int((o.x() + 38) * 2), int((o.y() + 20) * 2) - 8);
            const QColor atLeft = image.pixelColor(int((o.x() + 2) * 2), int((o.y() + 20) * 2));
            // At 20 % the arc stops before 3 o'clock, so this point is checked only at 21 %.
            if (percent == 21) {
                // 21 % reaches a little past the quarter, so the point just above "3 o'clock" is
                // on the arc.
                EXPECT_TRUE(near(atRight, arc, 12)) << describe(atRight) << " vs " << describe(arc);
            }
            // The track is primary at 15 % over the window colour, with a tolerance of 12 for
            // antialiasing.
            EXPECT_TRUE(near(atLeft, over(theme.primary(), 0.15, window), 12)) << describe(atLeft);
            // The +4 device pixels put this point 2 points right of the top centre, on the start
            // of the clockwise arc, for both percentages.
            const QColor top = image.pixelColor(int((o.x() + 20) * 2) + 4, int((o.y() + 2) * 2));
            EXPECT_TRUE(near(top, arc, 12)) << describe(top) << " vs " << describe(arc);
        }
    }
}

TEST(PanelWidgets, RingNamesTheCupWhileItShows) {
    AwakeState s;
    s.hasBattery = true;
    s.percent = 57;
    PanelRing ring(40);
    // The ring is sized up front so that rect() covers its size hint for the containment check
    // below.
    ring.resize(ring.sizeHint());
    for (bool holding : {true, false}) {
        s.isHolding = holding;
        s.holdInForce = holding;
        ring.setModel(PanelRingModel::make(s, DeviceKind::laptop));
        // isVisibleTo is measured against the ring, which works without the ring being shown on
        // screen.
        EXPECT_EQ(ring.cupBadge()->isVisibleTo(&ring), holding);
    }
    s.isHolding = true;
    s.holdInForce = true;
    ring.setModel(PanelRingModel::make(s, DeviceKind::laptop));
    EXPECT_EQ(ring.accessibleName(), "Battery 57%");
    EXPECT_EQ(ring.cupBadge()->accessibleName(), "Kept awake");
    // It stands over the cup, inside the ring, and leaves clicks to the ring.
    EXPECT_TRUE(ring.rect().contains(ring.cupBadge()->geometry()));
    EXPECT_GT(ring.cupBadge()->width(), 6);
    EXPECT_TRUE(ring.cupBadge()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(PanelWidgets, CardPlateFollowsTheContentAndKeepsItsCorners) {
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Theme theme(scheme);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* quiet = new PanelQuiet("Nothing busy right now");
        auto* card = new PanelCard(quiet, 10);
        layout->addWidget(card);
        const QImage image = render(page, scheme, "card-quiet");

        // The band is the text's height plus 24 above and below.
        EXPECT_EQ(quiet->height(), QFontMetrics(quiet->font()).height() + 48);
        // The card adds no padding of its own: it takes the exact size of its content.
        EXPECT_EQ(card->size(), quiet->size());
        const QColor window = theme.windowBackground();
        // 20 device pixels in at mid height lies inside the plate and clear of the border.
        const QColor plate = image.pixelColor(20, image.height() / 2);
        EXPECT_TRUE(near(plate, over(theme.primary(), 0.05, window), 2)) << describe(plate);
        // The top-left pixel lies outside the rounded corner, so it keeps the window colour almost
        // exactly.
        EXPECT_TRUE(near(image.pixelColor(0, 0), window, 1)); // the rounded corner leaves it
        // The border is inside the plate: its outermost device pixel row carries the stroke.
        const QColor edge = image.pixelColor(image.width() / 2, 0);
        // With a tolerance of 0, any difference from the window colour on the top row counts as
        // the stroke.
        EXPECT_FALSE(near(edge, window, 0));
    }
}

TEST(PanelWidgets, StayAwakeCardShowsItsRowsAndReportsWhatWasAsked) {
    LogRecorder log;
    StayAwakeControls card;
    std::vector<QString> asked;
    // Each signal is recorded as text in the order it arrives; the final check compares the whole
    // sequence.
    QObject::connect(&card, &StayAwakeControls::modePicked,
                     [&](int m) { asked.push_back(QStringLiteral("mode %1").arg(m)); });
    QObject::connect(&card, &StayAwakeControls::durationPicked,
                     [&](double s) { asked.push_back(QStringLiteral("hold %1").arg(s)); });
    QObject::connect(&card, &StayAwakeControls::lidFlipped,
                     [&](bool on) { asked.push_back(QStringLiteral("lid %1").arg(on)); });
    QObject::connect(&card, &StayAwakeControls::setUpPressed, [&] { asked.push_back("set up"); });

    AwakeState s = timedHold();
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        card.setModel(StayAwakeModel::make(s));
        render(card, scheme, "stayawake-lidswitch");
    }
    // timedHold has a manual hold in force, which the model shows as the always mode.
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::always);
    // It fits the panel's 312 points between its paddings.
    EXPECT_LE(card.minimumSizeHint().width(), 312);
    // 312 is the width render gives by default.
    EXPECT_EQ(card.width(), 312);
    EXPECT_FALSE(card.lidSwitch()->isHidden());
    EXPECT_TRUE(card.setUpButton()->isHidden());
    EXPECT_TRUE(card.lidSwitch()->isOn());

    // Every duration button gets the same width.
    const auto& buttons = card.durationButtons();
    ASSERT_EQ(buttons.size(), 4u);
    for (PanelButton* b : buttons)
        EXPECT_NEAR(b->width(), buttons[0]->width(), 1);

    // Clicking the fourth duration button records "hold 28800". The lid click then records "lid
    // 0", because the switch asks for the opposite of its shown state.
    buttons[3]->click();
    card.lidSwitch()->click();
    EXPECT_TRUE(card.lidSwitch()->isOn()); // shows the service's value until told otherwise
    // A press is sent straight to the middle segment, with both local and global positions. It
    // records "mode 1", but the selection stays on always until a new model arrives.
    const QPointF middle = card.modeControl()->segmentRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, card.modeControl()->mapToGlobal(middle),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card.modeControl(), &press);
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::always);

    // A fresh state with a battery but no lid support shows the set-up button in place of the
    // switch.
    s = AwakeState{};
    s.hasBattery = true;
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        card.setModel(StayAwakeModel::make(s));
        render(card, scheme, "stayawake-setup");
    }
    EXPECT_TRUE(card.lidSwitch()->isHidden());
    ASSERT_FALSE(card.setUpButton()->isHidden());
    EXPECT_EQ(card.setUpButton()->toolTip(),
              "Asks the system to ignore the lid while the computer is kept awake; no password.");
    card.setUpButton()->click();

    // Without a battery the whole lid row, the switch's parent, is hidden, and the mode reads off.
    s.hasBattery = false;
    card.setModel(StayAwakeModel::make(s));
    render(card, Scheme::light, "stayawake-nolid");
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::off);
    EXPECT_TRUE(card.lidSwitch()->parentWidget()->isHidden());

    // The set-up click comes last; the setModel calls add nothing to the sequence.
    EXPECT_EQ(asked, std::vector<QString>({"hold 28800", "lid 0", "mode 1", "set up"}));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(PanelWidgets, LogoTilesAndProcessIcons) {
    LogRecorder log;
    // Two installed apps with an icon file each; a third that is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage appIcon(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A solid fill lets a single pixel prove that the file's image was drawn.
    appIcon.fill(QColor(0x33, 0x77, 0xDD));
    ASSERT_TRUE(appIcon.save(dir.filePath("app.png")));
    platform::FakeDesktopApps apps;
    apps.putIcon("com.example.ide", dir.filePath("app.png"));
    apps.putIcon("com.example.app", dir.filePath("app.png"));
    // Installing the fake and clearing the icon cache makes every lookup go to the fake. Both are
    // undone at the end.
    platform::DesktopApps::install(&apps);
    AppIcons::forgetAll();
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        QWidget sheet;
        auto* grid = new QGridLayout(&sheet);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setSpacing(6);
        const QStringList kinds = {"Vite",   "Bun",     "Node",      "Next.js",  "docker",
                                   "python", "Android", "Simulator", "terminal", "Storybook"};
        // Each kind gets one column, with a 14-point logo in the first row and a 28-point one in
        // the second.
        for (int i = 0; i < kinds.size(); ++i) {
            grid->addWidget(new ToolLogo(kinds[i], 14), 0, i);
            grid->addWidget(new ToolLogo(kinds[i], 28), 1, i);
        }
        const std::optional<QString> none;
        auto* cliInApp = new ProcessIcon(none, QStringLiteral("helper"),
                                         QStringLiteral("com.example.ide"), true, 28);
        // A process with no kind of its own, running inside an app, takes that app's icon model
        // with both flags set.
        EXPECT_EQ(cliInApp->model(), ProcessIconModel::appIcon("com.example.ide", true, true));
        grid->addWidget(cliInApp, 2, 0);
        grid->addWidget(new ProcessIcon(none, QStringLiteral("helper"),
                                        QStringLiteral("com.example.gone"), true, 28),
                        2, 1);
        // A process with neither a kind nor an app, to show the fallback icon.
        grid->addWidget(new ProcessIcon(none, QStringLiteral("make"), none, true, 28), 2, 2);
        grid->addWidget(new ProcessIcon(QStringLiteral("Vite"), QStringLiteral("node"),
                                        QStringLiteral("com.example.ide"), false, 28),
                        2, 3);
        auto* app = new AppIconView(QStringLiteral("com.example.app"), false, 28);
        EXPECT_FALSE(app->model().placeholder);
        grid->addWidget(app, 2, 4);
        auto* gone = new AppIconView(QStringLiteral("com.example.gone"), true, 28);
        // An id with no icon file gives a placeholder, and here a badge as well.
        EXPECT_TRUE(gone->model().placeholder);
        EXPECT_TRUE(gone->model().badge);
        grid->addWidget(gone, 2, 5);
        // Painting never searches for icons; the views asked when they were made.
        const int lookups = apps.iconLookups();
        const QImage icons = render(sheet, scheme, "icons", sheet.sizeHint().width());
        EXPECT_EQ(apps.iconLookups(), lookups);
        // The app's own icon is drawn where it was found.
        const QPoint inApp = app->geometry().topLeft() + QPoint(14, 14);
        EXPECT_EQ(icons.pixelColor(inApp * 2), QColor(0x33, 0x77, 0xDD));

        ToolLogo tile("Vite", 28);
        const QImage image = render(tile, scheme, "tile-vite", 28);
        const Theme theme(scheme);
        // The tile fills its square with the faint primary colour; the mark sits in the middle
        // in the brand's colour.
        const QColor fill = image.pixelColor(10, 28);
        EXPECT_TRUE(near(fill, over(theme.primary(), 0.07, theme.windowBackground()), 2))
            << describe(fill);
        // The corner pixel is left unfilled.
        EXPECT_TRUE(near(image.pixelColor(0, 0), theme.windowBackground(), 1));
    }
    AppIcons::forgetAll();
    platform::DesktopApps::install(nullptr);
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(PanelWidgets, WrappedLabelGetsTheHeightOfItsLines) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new PanelLabel(
        QStringLiteral("A sentence long enough to need three or four lines in a narrow column."),
        12);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
    column.resize(120, 400);
    column.layout()->activate();
    // The stretch adds no height, so the layout's height for 120 is the label's own.
    EXPECT_EQ(layout->totalHeightForWidth(120), label->heightForWidth(120));
    const int oneLine = QFontMetrics(label->font()).height();
    // At 120 wide the sentence needs at least three lines.
    EXPECT_GE(label->height(), 3 * oneLine);
    EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
}

TEST(PanelWidgets, OverlayBarShowsOnlyWhenThereIsMoreAndNeverNarrowsTheContent) {
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumHeight(100);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    // The bar is attached to the area, and the test reaches it through the returned pointer.
    OverlayScrollBar* bar = OverlayScrollBar::attach(&area);
    area.resize(200, 300);
    area.show();
    // Turning the event loop lets the layout and the bar's visibility update.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    // With no frame, the content fills the area's full 200 width.
    EXPECT_EQ(content->width(), 200);

    content->setMinimumHeight(900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(content->width(), 200); // drawn over the content, not beside it
    // The bar lies along the right edge, full height, OverlayScrollBar::width wide.
    EXPECT_EQ(bar->geometry(), QRect(200 - OverlayScrollBar::width, 0, OverlayScrollBar::width, 300));
    // The value is kept in step both ways with the area's own vertical bar.
    bar->setValue(250);
    EXPECT_EQ(area.verticalScrollBar()->value(), 250);
    area.verticalScrollBar()->setValue(40);
    EXPECT_EQ(bar->value(), 40);
}

TEST(PanelWidgets, AControlsBackdropIsWhatTheWidgetsUnderItPaint) {
    // A see-through plate shows the card under it, not the bare window: the check that laid
    // the plate over the window passed while the screen did not.
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Theme theme(scheme);
        QWidget window;
        auto* content = new QWidget;
        auto* onCard = new PanelButton(QStringLiteral("On the card"), content);
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(12, 12, 12, 12);
        inner->addWidget(onCard);
        auto* onWindow = new PanelButton(QStringLiteral("On the window"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new PanelCard(content, 10));
        column->addWidget(onWindow);
        Theme::apply(&window, scheme);
        WidgetImage::render(&window);

        // A tighter local near with a tolerance of 1 hides the file's helper inside this test.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
                   std::abs(a.blue() - b.blue()) <= 1;
        };
        // The button inside the card must report the card's plate over the window, not the bare
        // window colour.
        const QColor card = FilledButton::backdropOf(onCard);
        EXPECT_TRUE(near(card, PanelCard::plateOverWindow(theme))) << card.name().toStdString();
        const QColor bare = FilledButton::backdropOf(onWindow);
        EXPECT_TRUE(near(bare, theme.windowBackground())) << bare.name().toStdString();
    }
}

TEST(PanelWidgets, ATintedButtonsLabelReadsOnEveryTintInBothSchemes) {
    // White on the dark scheme's light glow read at under 2:1; the label takes the darkest text
    // wherever white would not read.
    PanelButton button(QStringLiteral("Share"));
    // The untinted button has no filled face, so filledFace returns an empty optional.
    EXPECT_FALSE(button.filledFace(Scheme::light)); // the plain bezel has no plate of colour
    for (PaletteColor tint : {PaletteColor::glow, PaletteColor::moonlight, PaletteColor::okGreen,
                              PaletteColor::lensTeal, PaletteColor::alert})
        for (Scheme scheme : {Scheme::light, Scheme::dark}) {
            // The tint is set inside the scheme loop, and the face's fill must be exactly the
            // theme's colour for that tint.
            button.setTint(tint);
            const auto face = button.filledFace(scheme);
            ASSERT_TRUE(face);
            EXPECT_EQ(face->fill, Theme(scheme).color(tint));
            // The contrast is computed from the face and the window background, and must reach
            // minimumContrast for every tint in both schemes.
            EXPECT_GE(FilledButton::contrast(*face, Theme(scheme).windowBackground()),
                      FilledButton::minimumContrast)
                << paletteColorName(tint).toStdString()
                << (scheme == Scheme::dark ? " dark" : " light");
        }
}
