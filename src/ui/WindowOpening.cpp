#include "ui/WindowOpening.h"

#include "ui/window/model/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowOpening {

namespace {

// A window that has not been on screen has no title bar yet: its frame is guessed from one
// that has (the opener), else a title bar's usual height is allowed for.
QMargins frameMargins(const QWidget* window, const QWidget* opener) {
    const auto margins = [](const QWidget* w) {
        const QRect frame = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    };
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
    const QMargins margins = frameMargins(window, popup ? nullptr : from);
    request.frame = window->size().grownBy(margins);
    for (const QScreen* screen : QGuiApplication::screens())
        request.screens.push_back(screen->availableGeometry());
    if (from && popup)
        request.near = from->frameGeometry();
    else if (from)
        request.over = from->frameGeometry();
    request.pointer = QCursor::pos();
    window->move(WindowPlacement::place(request));

    // A platform that places windows itself keeps a window over its transient parent. The
    // panel is no parent: it closes as soon as the new window takes the focus.
    if (from && !popup && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->winId();
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(from->windowHandle());
    }
}

} // namespace WindowOpening
