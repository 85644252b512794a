#include "ui/WindowOpening.h"

#include "ui/window/model/WindowPlacement.h"

#include <algorithm>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowOpening {

namespace {

// What the window manager's frame adds around a window: none until it has framed it.
QMargins margins(const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// A window that has not been on screen has no title bar yet: its frame is guessed from one
// that has (the opener), else a title bar's usual height is allowed for.
QMargins guessMargins(const QWidget* window, const QWidget* opener) {
    if (window->isVisible() || window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins own = margins(window);
        if (!own.isNull()) return own;
    }
    if (opener && opener->isVisible() && !(opener->windowFlags() & Qt::FramelessWindowHint)) {
        const QMargins theirs = margins(opener);
        if (!theirs.isNull()) return theirs;
    }
    return QMargins(0, 32, 0, 0);
}

// Once the window manager has framed a window placed here, its frame is known rather than
// guessed: a frame larger than it was taken for is placed once more with it, so the title bar
// and the bottom edge stay on the screen. Nothing is done after that, so a window the person
// moves stays where they put it.
class FrameCheck : public QObject {
public:
    FrameCheck(QWidget* window, WindowPlacement::Request request, QMargins guessed)
        : QObject(window), window_(window), request_(std::move(request)), guessed_(guessed) {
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
            deleteLater();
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
        window_->removeEventFilter(this);
        deleteLater();
        const QRect now = window_->frameGeometry();
        const bool onScreen =
            std::any_of(request_.screens.begin(), request_.screens.end(),
                        [&now](const QRect& screen) { return screen.contains(now); });
        if (real == guessed_ && onScreen) return false;
        // Placed as it was asked for, only now in its real frame.
        request_.frame = request_.frame.shrunkBy(guessed_).grownBy(real);
        if (request_.minimum) request_.minimum = request_.minimum->shrunkBy(guessed_).grownBy(real);
        const QRect frame = WindowPlacement::frame(request_);
        const QSize inner = frame.size().shrunkBy(real);
        if (inner != window_->size()) window_->resize(inner);
        if (frame.topLeft() != now.topLeft()) window_->move(frame.topLeft());
        return false;
    }

private:
    QWidget* window_;
    WindowPlacement::Request request_;
    QMargins guessed_;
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
    for (const QScreen* screen : QGuiApplication::screens())
        request.screens.push_back(screen->availableGeometry());
    if (from && popup)
        request.near = from->frameGeometry();
    else if (from)
        request.over = from->frameGeometry();
    request.pointer = QCursor::pos();
    // Too large for its screen, it opens at the size that fits, down to its own minimum.
    const QRect frame = WindowPlacement::frame(request);
    const QSize inner = frame.size().shrunkBy(frameMargins);
    if (inner != window->size()) window->resize(inner);
    window->move(frame.topLeft());
    if (!window->isVisible()) new FrameCheck(window, request, frameMargins);

    // A platform that places windows itself keeps a window over its transient parent. The
    // panel is no parent: it closes as soon as the new window takes the focus.
    if (from && !popup && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->winId();
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(from->windowHandle());
    }
}

} // namespace WindowOpening
