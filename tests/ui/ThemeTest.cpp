/*
 * Checks the panel's colour theme and how a light or dark scheme is chosen and carried through
 * widget trees. The palette tests compare Theme::rgb and Theme::color with a table of expected
 * values, and the ink tests measure contrast against a card grey. The widget tests apply schemes
 * to parents and read them back from descendants. Scheme detection runs through a FakeAppearance
 * installed as the platform appearance, with the application palette's window colour as the
 * fallback. LinuxAppearance runs against a private D-Bus session with a scripted portal, and every
 * test that installs an appearance or changes the global palette puts both back before it returns.
 */
#include "ui/panel/Theme.h"
#include "platform/fake/FakeAppearance.h"
#include "platform/linux/LinuxAppearance.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/SchemeFollower.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

using P = PaletteColor;
using RGB = Theme::RGB;

// Each case fixes both scheme values for one palette name. The raw RGB is compared exactly, while
// the QColor built from it is compared to within 1e-4 because QColor stores its channels at a
// lower precision. The one colour that is identical in both schemes is the badge chip grey.
TEST(Theme, PaletteHasALightAndADarkValuePerName) {
    struct Case {
        P name;
        RGB dark, light;
    };
    const std::vector<Case> cases = {
        {P::inkLine, {0.16, 0.19, 0.34}, {0.80, 0.83, 0.89}},
        {P::moonText, {0.56, 0.64, 0.81}, {0.35, 0.40, 0.51}},
        {P::glow, {1.00, 0.71, 0.33}, {0.61, 0.33, 0.03}},
        {P::moonlight, {0.49, 0.55, 0.72}, {0.26, 0.38, 0.62}},
        {P::okGreen, {0.44, 0.85, 0.60}, {0.08, 0.46, 0.24}},
        {P::lensTeal, {0.435, 0.816, 0.816}, {0.09, 0.439, 0.435}},
        {P::alert, {1.00, 0.42, 0.36}, {0.76, 0.18, 0.14}},
        {P::textWarm, {0.93, 0.95, 0.99}, {0.08, 0.10, 0.16}},
        {P::badgeChip, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}},
    };
    for (const Case& c : cases) {
        // Tags each failure with the palette name, so a mismatch points straight at its row.
        SCOPED_TRACE(paletteColorName(c.name).toStdString());
        EXPECT_EQ(Theme::rgb(c.name, Scheme::dark), c.dark);
        EXPECT_EQ(Theme::rgb(c.name, Scheme::light), c.light);
        const QColor light = Theme(Scheme::light).color(c.name);
        EXPECT_NEAR(light.redF(), c.light.red, 1e-4);
        EXPECT_NEAR(light.greenF(), c.light.green, 1e-4);
        EXPECT_NEAR(light.blueF(), c.light.blue, 1e-4);
        // Palette colours are always fully opaque; only primary and the derived inks carry an
        // alpha.
        EXPECT_EQ(light.alphaF(), 1.0);
        EXPECT_NEAR(Theme(Scheme::dark).color(c.name).blueF(), c.dark.blue, 1e-4);
    }
    // primary is black in the light scheme and white in the dark one, with the alpha it is given,
    // so 0.05 gives a faint wash of the scheme's foreground.
    EXPECT_EQ(Theme(Scheme::light).primary(0.05), QColor::fromRgbF(0, 0, 0, 0.05f));
    EXPECT_EQ(Theme(Scheme::dark).primary(0.05), QColor::fromRgbF(1, 1, 1, 0.05f));
}

// Only small monospaced type is drawn deeper, and a press deepens: both move a colour away
// from a card in either scheme (towards black in light, white in dark), a see-through one
// growing more opaque, while the palette's colours themselves stay as they are.
TEST(Theme, ThinStrokesAndPressesDeepenTowardsThePrimaryColour) {
    // Thinness depends on both size and design: 10.5 pt monospaced counts as thin, while the
    // default design at the same size and monospaced at 14 pt do not.
    const QFont path = PanelFont::make(10.5, FontWeight::regular, FontDesign::monospaced);
    EXPECT_TRUE(Theme::hasThinStrokes(path));
    EXPECT_FALSE(Theme::hasThinStrokes(PanelFont::make(10.5)));
    EXPECT_FALSE(
        Theme::hasThinStrokes(PanelFont::make(14, FontWeight::regular, FontDesign::monospaced)));
    for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Theme theme(scheme);
        // Reference card greys that the inks are measured against: 0x31 in dark and 0xE9 in light.
        const QColor card = theme.isDark() ? QColor(0x31, 0x31, 0x31) : QColor(0xE9, 0xE9, 0xE9);
        const QColor moon = theme.color(P::moonText);
        // Text of ordinary weight keeps its palette colour untouched.
        EXPECT_EQ(theme.inkFor(moon, PanelFont::make(10.5)), moon);
        for (const QColor& deeper : {theme.inkFor(moon, path), theme.pressedInk(moon)}) {
            EXPECT_EQ(deeper.alphaF(), 1.0);
            // Deepening must raise the contrast ratio against the card by more than a whole step,
            // for example from 3:1 to above 4:1, in both schemes.
            EXPECT_GT(Theme::contrast(deeper, card), Theme::contrast(moon, card) + 1);
        }
        // The secondary text colour is see-through. Drawn in thin strokes, it keeps the primary's
        // RGB but must be at least 0.1 more opaque than secondaryOpacity.
        const QColor secondary = theme.inkFor(theme.secondaryText(), path);
        EXPECT_GT(secondary.alphaF(), Theme::secondaryOpacity + 0.1);
        EXPECT_EQ(secondary.rgb(), theme.primary().rgb());
        // Deriving inks must leave the palette itself unchanged.
        EXPECT_EQ(theme.color(P::moonText), moon);
    }
}

TEST(Theme, BadgeChipDrawsDarkWhateverTheScheme) {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QPainterPath square;
    square.addRect(0, 0, 10, 10);
    // onBadgeChip paints the chip into the given path and returns a dark theme, even when it is
    // called on a light one.
    const Theme badge = Theme(Scheme::light).onBadgeChip(p, square);
    p.end();
    EXPECT_TRUE(badge.isDark());
    // The returned theme resolves glow to its dark-scheme value.
    const QColor glow = badge.color(P::glow);
    EXPECT_NEAR(glow.redF(), 1.00, 1e-4);
    EXPECT_NEAR(glow.greenF(), 0.71, 1e-4);
    // The chip is 0.1 in every channel, and 0.1 × 255 = 25.5, so the centre pixel reads 26 within
    // 1. Equal red and blue show that it is a neutral grey.
    EXPECT_NEAR(qRed(image.pixel(5, 5)), 26, 1); // white level 0.1
    EXPECT_EQ(qRed(image.pixel(5, 5)), qBlue(image.pixel(5, 5)));
}

TEST(Theme, WidgetsTakeTheSchemeOfTheirNearestThemedAncestor) {
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::light); // nothing given: light
    // A scheme applied to the root reaches the grandchild, and the grandchild's palette Window
    // colour changes along with its scheme name.
    Theme::apply(&root, Scheme::dark);
    EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::dark);
    EXPECT_EQ(leaf->palette().color(QPalette::Window), Theme(Scheme::dark).windowBackground());
    // A nearer ancestor overrides the root, but only for its own subtree.
    Theme::apply(middle, Scheme::light);
    EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::light);
    EXPECT_EQ(Theme::of(&root).scheme(), Scheme::dark);
    auto* later = new QWidget(middle); // made after the scheme was given
    EXPECT_EQ(Theme::of(later).scheme(), Scheme::light);
}

// The stated desktop preference wins. Only when the preference is empty does the palette's window
// colour decide: a 0x20 grey reads as dark and a 0xF0 grey as light.
TEST(Theme, SystemSchemeFromTheDesktopPreferenceElseTheWindowColour) {
    platform::FakeAppearance appearance;
    platform::Appearance::install(&appearance);
    // The application palette is process-wide, so it is saved here and restored at the end,
    // together with uninstalling the fake.
    const QPalette saved = QApplication::palette();

    appearance.dark = true;
    EXPECT_EQ(Theme::systemScheme(), Scheme::dark);
    appearance.dark = false;
    EXPECT_EQ(Theme::systemScheme(), Scheme::light);
    appearance.dark.reset();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(palette);
    EXPECT_EQ(Theme::systemScheme(), Scheme::dark);
    palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(palette);
    EXPECT_EQ(Theme::systemScheme(), Scheme::light);

    QApplication::setPalette(saved);
    platform::Appearance::install(nullptr);
}

TEST(LinuxAppearance, ReadsThePortalColourScheme) {
    using platform::LinuxAppearance;
    // The portal value arrives as a uint nested in two layers of QDBusVariant; this lambda builds
    // that shape.
    const auto wrapped = [](uint v) {
        return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(v))));
    };
    // 1 means dark, 2 light and 0 no preference. A bare uint is also read, while a string or an
    // empty variant gives no answer.
    EXPECT_EQ(LinuxAppearance::fromPortalValue(wrapped(1)), true);
    EXPECT_EQ(LinuxAppearance::fromPortalValue(wrapped(2)), false);
    EXPECT_EQ(LinuxAppearance::fromPortalValue(wrapped(0)), std::nullopt);
    EXPECT_EQ(LinuxAppearance::fromPortalValue(QVariant(1u)), true);
    EXPECT_EQ(LinuxAppearance::fromPortalValue(QVariant(QStringLiteral("dark"))), std::nullopt);
    EXPECT_EQ(LinuxAppearance::fromPortalValue(QVariant()), std::nullopt);

    PrivateBus notStarted(/*startNow=*/false);
    // An address with no daemon behind it gives no answer rather than an error.
    EXPECT_EQ(LinuxAppearance(notStarted.address()).prefersDark(), std::nullopt);

    PrivateBus session;
    // The test skips rather than fails where a private D-Bus daemon cannot be launched.
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    for (const auto& [value, dark] :
         std::vector<std::pair<uint, std::optional<bool>>>{{1, true}, {2, false}}) {
        DesktopServices::Options options;
        // Only the colour-scheme portal is wanted, so the notification and screen-saver services
        // are switched off.
        options.notifications = options.screenSaver = false;
        options.colorScheme = value;
        DesktopServices services(session.address(), QString(), options);
        ASSERT_TRUE(services.ready());
        // Asking never waits for the portal: the answer arrives later and is announced.
        LinuxAppearance appearance(session.address());
        QObject context;
        int announced = 0;
        appearance.notifyChanges(&context, [&] { ++announced; });
        EXPECT_EQ(appearance.prefersDark(), std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return appearance.prefersDark() == dark; })) << value;
        // The first answer is announced exactly once.
        EXPECT_EQ(announced, 1);

        // The desktop switches: the portal's signal brings the new value without a new Read.
        services.setColorScheme(value == 1 ? 2 : 1);
        EXPECT_TRUE(waitUntil([&] { return appearance.prefersDark() == !*dark; })) << value;
        EXPECT_EQ(announced, 2);
        // Setting 0 withdraws the preference: one more announcement follows, and the answer is
        // empty again.
        services.setColorScheme(0);
        EXPECT_TRUE(waitUntil([&] { return announced == 3; }));
        EXPECT_EQ(appearance.prefersDark(), std::nullopt);
    }
    DesktopServices::Options none;
    // With no service offered at all, the answer stays empty even after pending events are
    // processed, so a missing portal never produces a guess.
    DesktopServices noPortal(session.address(), QString(), none);
    LinuxAppearance appearance(session.address());
    EXPECT_EQ(appearance.prefersDark(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(appearance.prefersDark(), std::nullopt);
}

TEST(LinuxAppearance, FollowsAPortalThatStartsOrRestartsLater) {
    using platform::LinuxAppearance;
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    LinuxAppearance appearance(session.address());
    QObject context;
    int announced = 0;
    appearance.notifyChanges(&context, [&] { ++announced; });
    // With no portal on the bus yet, no answer appears within the short wait.
    EXPECT_FALSE(waitUntil([&] { return appearance.prefersDark().has_value(); }, 300));

    // The portal comes up after us: it says nothing on its own, yet its preference is read.
    const auto portal = [&](uint scheme) {
        DesktopServices::Options options;
        // The login service is switched off as well, leaving only the colour scheme.
        options.logind = options.screenSaver = options.notifications = false;
        options.colorScheme = scheme;
        return std::make_unique<DesktopServices>(session.address(), QString(), options);
    };
    auto dark = portal(1);
    ASSERT_TRUE(dark->ready());
    EXPECT_TRUE(waitUntil([&] { return appearance.prefersDark() == true; }));
    EXPECT_EQ(announced, 1);
    dark->setColorScheme(2);
    EXPECT_TRUE(waitUntil([&] { return appearance.prefersDark() == false; }));

    // Restarted with another preference: read again.
    dark.reset();
    auto again = portal(1);
    ASSERT_TRUE(again->ready());
    EXPECT_TRUE(waitUntil([&] { return appearance.prefersDark() == true; }));
    // Three announcements in all: dark at first, light after the switch, and dark again from the
    // restarted portal.
    EXPECT_EQ(announced, 3);
}

TEST(SchemeFollower, KeepsFollowedTreesInTheDesktopsScheme) {
    platform::FakeAppearance appearance;
    appearance.dark = false;
    platform::Appearance::install(&appearance);
    const QPalette saved = QApplication::palette();
    {
        SchemeFollower follower;
        QWidget root;
        auto* leaf = new QWidget(&root);
        // Following applies the current scheme straight away and reapplies it on every change of
        // the preference. When no preference is stated, a change of the application palette
        // triggers it instead.
        follower.follow(&root);
        EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::light);

        appearance.set(true);
        EXPECT_EQ(follower.scheme(), Scheme::dark);
        EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::dark);

        // With no stated preference, a new application palette decides.
        QPalette palette = saved;
        palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        appearance.dark.reset();
        QApplication::setPalette(palette);
        // The fake's preference is cleared first, so it is the 0xF0 window colour alone that
        // brings the tree back to light.
        EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::light);
        palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        QApplication::setPalette(palette);
        EXPECT_EQ(Theme::of(leaf).scheme(), Scheme::dark);

        // A tree that is gone is simply no longer followed.
        auto* window = new QWidget;
        follower.follow(window);
        // The window is deleted while still followed. The next switch must then leave it alone and
        // still update the root.
        delete window;
        appearance.set(false);
        EXPECT_EQ(Theme::of(&root).scheme(), Scheme::light);
    }
    QApplication::setPalette(saved);
    platform::Appearance::install(nullptr);
}

TEST(SchemeFollower, AViewOpenedOverAnotherOpensInItsSchemeAndTakesEverySwitch) {
    // A popover over a followed panel, one over a tree kept dark on purpose (as the gallery
    // keeps its pictures), one with no opener, and a context menu, all open through a switch
    // of the desktop's scheme each way.
    platform::FakeAppearance appearance;
    appearance.dark = false;
    platform::Appearance::install(&appearance);
    {
        SchemeFollower follower;
        QWidget panel, dark;
        auto* anchor = new QWidget(&panel);
        auto* darkAnchor = new QWidget(&dark);
        follower.follow(&panel);
        Theme::apply(&dark, Scheme::dark);
        // Three popups: one parented to the followed panel, one to the tree held dark by apply,
        // and one with no parent.
        QWidget popover(&panel, Qt::Popup), overDark(&dark, Qt::Popup), alone(nullptr, Qt::Popup);
        auto* inside = new QWidget(&popover);
        QMenu menu;
        // The second argument is the view's opener, and nullptr means it has none.
        follower.follow(&popover, anchor);
        follower.follow(&overDark, darkAnchor);
        follower.follow(&alone, nullptr);
        follower.follow(&menu, anchor);

        const auto expectAll = [&](Scheme scheme, Scheme forOverDark) {
            for (QWidget* view : {static_cast<QWidget*>(&popover), inside, &overDark, &alone,
                                  static_cast<QWidget*>(&menu)}) {
                // overDark is the only view allowed to differ from the desktop's scheme.
                const Scheme want = view == &overDark ? forOverDark : scheme;
                EXPECT_EQ(Theme::of(view).scheme(), want);
                // The colours drawn, not only the name of the scheme.
                EXPECT_EQ(view->palette().color(QPalette::Window), Theme(want).windowBackground());
                EXPECT_EQ(view->palette().color(QPalette::WindowText), Theme(want).text());
            }
            // The menu keeps its greyed entries and its face through every switch.
            EXPECT_EQ(menu.palette().color(QPalette::Disabled, QPalette::Text),
                      Theme(scheme).primary(0.3));
            // The panel font's family must survive every palette change made to the menu.
            EXPECT_EQ(menu.font().family(), PanelFont::family());
        };
        // At first overDark opens dark like its opener while the rest are light. After the desktop
        // turns dark and then light again, overDark follows the desktop as well.
        expectAll(Scheme::light, Scheme::dark);
        appearance.set(true);
        expectAll(Scheme::dark, Scheme::dark);
        // From then on the person's scheme, like every view that follows it.
        appearance.set(false);
        expectAll(Scheme::light, Scheme::light);
    }
    platform::Appearance::install(nullptr);
}
