/*
 * Chooses between the regular and accessory activation policy from the facts of the program's
 * top-level Qt widgets. start installs one application-wide event filter, and each watched window
 * event defers an update by one event-loop turn. update reads every top-level widget into a
 * Window, picks the policy with wanted and hands it to apply, which touches the platform only when
 * the policy changes.
 */
#include "ui/DockPresence.h"

#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace DockPresence {
namespace {

// The window notices that can change the answer: becoming active, closing, and (through the
// state change) being minimised or restored.
const std::vector<QEvent::Type> watched{QEvent::WindowActivate, QEvent::Close,
                                        QEvent::WindowStateChange};

class WindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Only events on widgets that are windows pass this test; returning false lets every event
        // still reach its target.
        if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow() &&
            std::find(watched.begin(), watched.end(), event->type()) != watched.end())
            QTimer::singleShot(0, qApp, [] { update(); });
        return false;
    }
};

// Filled with the watched types by start; while non-empty it blocks a second registration, and its
// size is what observerCount reports.
std::vector<QEvent::Type> observers;

} // namespace

bool counts(const Window& w) {
    return w.visible && w.titled && !w.panel && w.level == normalLevel;
}

Policy wanted(const std::vector<Window>& windows) {
    for (const Window& w : windows)
        if (counts(w)) return Policy::regular;
    return Policy::accessory;
}

void apply(Policy wanted, platform::ActivationPolicy& policy) {
    // An unchanged policy leaves the platform alone, so repeated updates never pull the program
    // forward again.
    if (policy.policy() == wanted) return;
    policy.setPolicy(wanted);
    if (wanted == Policy::regular) policy.activateIgnoringOtherApps();
}

Window facts(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    const Qt::WindowType type = window.windowType();
    Window w;
    // A minimised window is still shown but does not count as visible.
    w.visible = window.isVisible() && !window.isMinimized();
    // A frameless window, or one customised without a title hint, is treated as untitled.
    w.titled = (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
               !flags.testFlag(Qt::FramelessWindowHint) &&
               (!flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowTitleHint));
    w.panel = type == Qt::Popup || type == Qt::Tool || type == Qt::ToolTip ||
              type == Qt::SplashScreen || type == Qt::Drawer;
    // Either hint moves the window off the normal level, so a stay-on-top or stay-on-bottom window
    // never counts.
    if (flags.testFlag(Qt::WindowStaysOnTopHint))
        w.level = floatingLevel;
    else if (flags.testFlag(Qt::WindowStaysOnBottomHint))
        w.level = belowLevel;
    return w;
}

std::vector<Window> windows() {
    std::vector<Window> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        result.push_back(facts(*w));
    return result;
}

void update() {
    apply(wanted(windows()), platform::ActivationPolicy::current());
}

void start() {
    // Without an application object nothing is installed and observers stays empty, so a later
    // call can still register.
    if (!observers.empty() || !qApp) return;
    qApp->installEventFilter(new WindowWatcher(qApp));
    observers = watched;
}

int observerCount() {
    return int(observers.size());
}

} // namespace DockPresence
