// The onboarding window: one at a time, replaced by a new one at the asked step, kept when
// closed, opened by itself on the first launch only; the QR code that decodes to the link;
// the mark that does not decode.

#include "ui/onboarding/OnboardingWindow.h"
#include "platform/Links.h"
#include "process/Shell.h"
#include "ui/AppRig.h"
#include "ui/onboarding/BrandMark.h"
#include "ui/onboarding/IPhoneStep.h"
#include "ui/onboarding/model/BrandMarkData.h"
#include "ui/onboarding/model/PhoneLinkRefresh.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/QRCodeView.h"
#include "ui/panel/PushButton.h"
#include "ui/WidgetImage.h"
#include "ui/WindowRouter.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using Onboarding::Step;

namespace {

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

int visibleOnboardingWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<OnboardingView*>()) ++n;
    return n;
}

// A real router installed as the current one, with only the onboarding registered.
struct Router {
    explicit Router(AppModel& model) {
        WindowRouter::setCurrent(&router);
        OnboardingWindow::registerWith(router, model);
    }
    ~Router() {
        WindowRouter::setCurrent(nullptr);
        if (QWidget* w = OnboardingWindow::window()) delete w;
    }
    WindowRouter router;
};

// What zbarimg reads off a picture of the widget; none when it finds no code.
std::optional<QString> decode(QWidget& widget) {
    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    if (!WidgetImage::render(&widget, 2).save(file)) return std::nullopt;
    const auto out = Shell::run("/usr/bin/zbarimg", {"--raw", "-q", file}, true);
    if (!out) return std::nullopt;
    return out->trimmed();
}

} // namespace

TEST(OnboardingWindow, OneWindowReplacedAtTheAskedStepAndKeptWhenClosed) {
    AppRig r;
    Router route(*r.model);
    route.router.openOnboarding(Step::lid);
    QPointer<QWidget> first = OnboardingWindow::window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Welcome to Tolvenor");
    EXPECT_EQ(first->size(), QSize(500, 460));
    EXPECT_EQ(first->minimumSize(), first->maximumSize()); // not resizable
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(r.defaults.boolValue("onboarding.completed.v1"), true);

    // The panel's "Set up" while the window is open at the lid step: a new window at the
    // iPhone step replaces it.
    route.router.openOnboarding(Step::iPhone);
    route.router.openOnboarding(Step::iPhone);
    settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(OnboardingWindow::view(), nullptr);
    EXPECT_EQ(OnboardingWindow::view()->step(), Step::iPhone);
    EXPECT_EQ(visibleOnboardingWindows(), 1);

    // Closed with its close button: hidden, kept, the phone loop stopped; opening again works.
    QPointer<QWidget> second = OnboardingWindow::window();
    EXPECT_TRUE(OnboardingWindow::view()->phoneRefresh().running());
    second->close();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(OnboardingWindow::window(), second.data());
    EXPECT_FALSE(OnboardingWindow::view()->phoneRefresh().running());
    route.router.openOnboarding(Step::welcome);
    settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(OnboardingWindow::view()->step(), Step::welcome);
    EXPECT_EQ(visibleOnboardingWindows(), 1);
}

TEST(OnboardingWindow, DoneClosesTheWindowAndLetsItGo) {
    AppRig r;
    OnboardingWindow::show(*r.model, Step::done);
    QPointer<QWidget> window = OnboardingWindow::window();
    r.defaults.remove("onboarding.completed.v1");
    ASSERT_EQ(OnboardingWindow::view()->buttons().size(), 1u);
    OnboardingWindow::view()->buttons()[0]->click();
    EXPECT_EQ(r.defaults.boolValue("onboarding.completed.v1"), true);
    EXPECT_EQ(OnboardingWindow::window(), nullptr);
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST(OnboardingWindow, EscapeClosesItAsItsCloseButtonDoesNotAsDone) {
    AppRig r;
    Router route(*r.model);
    for (Step step : {Step::stayAwake, Step::done}) {
        route.router.openOnboarding(step);
        settle();
        QPointer<QWidget> window = OnboardingWindow::window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Closing undoes nothing and sets nothing: the flag stays as it is (removed here to
        // tell Escape from "Done", which sets it).
        r.defaults.remove("onboarding.completed.v1");
        QWidget* target = window;
        if (step == Step::done) {
            // Even on the default button, Escape is not "Done".
            target = OnboardingWindow::view()->buttons().at(0);
            target->setFocus();
        } else if (QWidget* focus = window->focusWidget()) {
            target = focus;
        }
        QTest::keyClick(target, Qt::Key_Escape);
        settle();
        ASSERT_TRUE(window) << int(step);
        EXPECT_FALSE(window->isVisible()) << int(step);
        // Kept until the next opening, as after its close button.
        EXPECT_EQ(OnboardingWindow::window(), window.data()) << int(step);
        EXPECT_EQ(OnboardingWindow::view()->step(), step);
        EXPECT_FALSE(OnboardingWindow::view()->phoneRefresh().running());
        EXPECT_EQ(r.defaults.boolValue("onboarding.completed.v1"), std::nullopt) << int(step);
    }
}

TEST(OnboardingWindow, OpensByItselfOnTheFirstLaunchOnly) {
    AppRig r;
    Router route(*r.model);
    OnboardingWindow::openOnFirstLaunch();
    ASSERT_NE(OnboardingWindow::view(), nullptr);
    EXPECT_EQ(OnboardingWindow::view()->step(), Step::welcome);
    EXPECT_EQ(r.defaults.boolValue("onboarding.completed.v1"), true);

    // Closed at the welcome step; the next launch does not open it again.
    QWidget* first = OnboardingWindow::window();
    first->close();
    OnboardingWindow::openOnFirstLaunch();
    EXPECT_EQ(OnboardingWindow::window(), first);
    EXPECT_EQ(visibleOnboardingWindows(), 0);

    // "Show Again…" still opens it at the welcome step.
    WindowRouter::current().openOnboarding(Step::welcome);
    settle();
    EXPECT_EQ(visibleOnboardingWindows(), 1);
}

TEST(OnboardingWindow, TheQRCodeDecodesToTheLink) {
    const QString link = Links::iPhoneAppURL().toString(QUrl::FullyEncoded);
    QRCodeView view(link, 132);
    ASSERT_TRUE(view.code());
    EXPECT_EQ(view.accessibleName(), "QR code for the iPhone app");
    EXPECT_EQ(decode(view), link);

    // A longer link: a denser code at the same side, 8 pixels per module before scaling.
    const QString longer = link + QStringLiteral("?from=onboarding&step=iphone&campaign=") +
                           QString(120, QLatin1Char('x'));
    QRCodeView dense(longer, 132);
    ASSERT_TRUE(dense.code());
    EXPECT_EQ(dense.code()->width() % QRCodeView::pixelsPerModule, 0);
    EXPECT_GT(dense.code()->width(), view.code()->width());
    EXPECT_EQ(dense.size(), view.size());
    EXPECT_EQ(decode(dense), longer);

    // In the step itself.
    AppRig r;
    OnboardingView onboarding(*r.model, Step::iPhone);
    auto* step = qobject_cast<IPhoneStep*>(onboarding.stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(decode(*step->code()), link);
}

TEST(OnboardingWindow, AnUncodableTextShowsThePlaceholder) {
    for (const QString& text : {QString(), QString(5000, QLatin1Char('a'))}) {
        EXPECT_EQ(QRCodeView::image(text), std::nullopt);
        QRCodeView view(text, 132);
        EXPECT_FALSE(view.code());
        // The symbol stands in on the same white card.
        const QImage picture = WidgetImage::render(&view, 2);
        EXPECT_EQ(picture.size(), QSize(304, 304));
        bool inked = false;
        for (int y = 40; y < 260 && !inked; y += 2)
            for (int x = 40; x < 260 && !inked; x += 2)
                inked = qGray(picture.pixel(x, y)) < 128;
        EXPECT_TRUE(inked);
        EXPECT_EQ(decode(view), std::nullopt);
    }
}

TEST(OnboardingWindow, TheMarkDecodesOnceAndABadOneLeavesAnEmptyFrame) {
    const auto& mark = BrandMarkData::image();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->size(), QSize(192, 192));
    EXPECT_TRUE(mark->hasAlphaChannel());
    EXPECT_EQ(&BrandMarkData::image(), &mark);
    for (const char* bad : {"", "not base64 at all!", "aGVsbG8gd29ybGQ=" /* "hello world" */,
                            "iVBORw0KGgoAAAANSUhEUgAA"}) // a PNG cut short
        EXPECT_EQ(BrandMarkData::decode(QByteArray(bad)), std::nullopt) << bad;

    BrandMark empty(72, std::nullopt);
    EXPECT_FALSE(empty.hasImage());
    EXPECT_EQ(empty.size(), QSize(72, 72));
    const QImage picture = WidgetImage::render(&empty, 2);
    EXPECT_EQ(picture.size(), QSize(144, 144));
}
