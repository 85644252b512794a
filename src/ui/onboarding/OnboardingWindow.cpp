#include "ui/onboarding/OnboardingWindow.h"

#include "platform/Defaults.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/WindowOpening.h"
#include "ui/WindowRouter.h"

#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace OnboardingWindow {
namespace {

QPointer<QWidget>& current() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

QWidget* window() {
    return current().data();
}

OnboardingView* view() {
    QWidget* w = window();
    return w ? w->findChild<OnboardingView*>() : nullptr;
}

void show(AppModel& model, Onboarding::Step step) {
    if (QWidget* previous = current().data()) {
        previous->close();
        previous->deleteLater();
        current() = nullptr;
    }

    // A titled window with only a close button: it can be neither minimised nor resized.
    auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Welcome to Tolvenor"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QWidget> self = window;
    auto* view = new OnboardingView(model, step, [self] {
        if (!self) return;
        self->close();
        if (current() == self) current() = nullptr;
        // No one refers to it any more; later, since "Done" is still running inside it.
        self->deleteLater();
    });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setFixedSize(OnboardingView::viewWidth, OnboardingView::viewHeight);
    // Escape is the close button: the window only closes, and the flag stays as opening set it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    SchemeFollower::shared().follow(window);
    WindowOpening::place(window);
    current() = window;

    window->show();
    window->raise();
    window->activateWindow();
    view->setFocus();
    platform::Defaults::standard().set(QString::fromLatin1(completedKey), true);
}

void registerWith(WindowRouter& router, AppModel& model) {
    router.registerOnboarding([&model](Onboarding::Step step) { show(model, step); });
}

void openOnFirstLaunch() {
    if (platform::Defaults::standard().boolValue(QLatin1String(completedKey)).value_or(false))
        return;
    WindowRouter::current().openOnboarding(Onboarding::Step::welcome);
}

} // namespace OnboardingWindow
