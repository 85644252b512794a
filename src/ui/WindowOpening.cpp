#include "ui/WindowOpening.h"

#include "ui/window/model/SecondLook.h"
#include "ui/window/model/WindowPlacement.h"

#include <chrono>
#include <optional>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace WindowOpening {

namespace {

// What the window manager's frame adds around a window: none until it has framed it.
QMargins margins(const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// Whether Qt knows of a frame around the window that can be the window manager's: not before
// the window is framed, nor while Qt reports another rectangle for it (one pixel square).
bool framed(const QWidget* w) {
    const QMargins m = margins(w);
    return !m.isNull() && WindowPlacement::canBeFrame(m);
}

// Every screen's free area, as it is now.
std::vector<QRect> screens() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

// A window that has not been on screen has no title bar yet: its frame is guessed from one
// that has (the opener), else a title bar's usual height is allowed for.
QMargins guessMargins(const QWidget* window, const QWidget* opener) {
    if ((window->isVisible() || window->testAttribute(Qt::WA_WState_Created)) && framed(window))
        return margins(window);
    if (opener && opener->isVisible() && !(opener->windowFlags() & Qt::FramelessWindowHint) &&
        framed(opener))
        return margins(opener);
    return QMargins(0, 32, 0, 0);
}

// Once the window manager has framed a window placed here, its frame is known rather than
// guessed, and the window is placed once more in it (SecondLook), so the title bar and the
// bottom edge stay on the screen and a window meant to be over its opener is over it. The window
// manager may answer more than once, late, and first with a place of its own: what it reports is
// looked at for a short while after the window is first seen framed. Nothing is done after that,
// so a window the person moves stays where they put it.
class FrameCheck : public QObject {
public:
    // `opener`: the window it is placed over, if any.
    FrameCheck(QWidget* window, const WindowPlacement::Request& request, QMargins guessed,
               QWidget* opener)
        : QObject(window), window_(window), opener_(opener), look_(request, guessed) {
        // Placed again before it showed: only the newest placement is checked.
        for (QObject* older :
             window->findChildren<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            delete older;
        setObjectName(QString::fromLatin1(name));
        window->installEventFilter(this);
    }

    static constexpr const char* name = "tolvenor-frame-check";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            break;
        case QEvent::Hide:
            end();
            return false;
        default:
            return false;
        }
        if (!window_->isVisible() ||
            (window_->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        const QMargins real = margins(window_);
        if (real.isNull()) return false;
        if (!settling_) {
            settling_ = true;
            QTimer::singleShot(kSettle, this, [this] { end(); });
        }
        // Over the opener where it is now.
        const auto move =
            look_.report({window_->frameGeometry(), real, screens(),
                          opener_ ? std::optional(opener_->geometry()) : std::nullopt});
        if (!move) return false;
        if (move->inner != window_->size()) window_->resize(move->inner);
        if (move->frame.topLeft() != window_->frameGeometry().topLeft())
            window_->move(move->frame.topLeft());
        return false;
    }

private:
    // How long after the window is first seen framed the window manager's reports are heeded.
    static constexpr std::chrono::milliseconds kSettle{1000};

    void end() {
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    QPointer<QWidget> opener_;
    SecondLook look_;
    bool settling_ = false;
};

} // namespace

void place(QWidget* window, QWidget* from) {
    if (!window) return;
    if (!from) {
        from = QApplication::activePopupWidget();
        if (!from) from = QApplication::activeWindow();
    }
    if (from) from = from->window();
    if (from == window || (from && !from->isVisible())) from = nullptr;
    const bool popup = from && (from->windowType() == Qt::Popup);

    // Measured as it will show: a window never resized takes its own size when shown.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    else if (QLayout* layout = window->layout())
        layout->activate();

    WindowPlacement::Request request;
    const QMargins frameMargins = guessMargins(window, popup ? nullptr : from);
    request.frame = window->size().grownBy(frameMargins);
    request.minimum = window->minimumSize().grownBy(frameMargins);
    request.screens = screens();
    if (from && popup)
        request.near = from->frameGeometry();
    else if (from)
        // Its own rectangle in the frame this window is taken to get: what Qt reports of its
        // frame is at times another rectangle.
        request.over = from->geometry().marginsAdded(frameMargins);
    request.pointer = QCursor::pos();
    // Too large for its screen, it opens at the size that fits, down to its own minimum.
    const QRect frame = WindowPlacement::frame(request);
    const QSize inner = frame.size().shrunkBy(frameMargins);
    if (inner != window->size()) window->resize(inner);
    window->move(frame.topLeft());
    if (!window->isVisible()) new FrameCheck(window, request, frameMargins, popup ? nullptr : from);

    // A platform that places windows itself keeps a window over its transient parent. The
    // panel is no parent: it closes as soon as the new window takes the focus.
    if (from && !popup && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->winId();
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(from->windowHandle());
    }
}

} // namespace WindowOpening
