#include "ui/panel/OpenWindowButton.h"

#include "platform/Bundle.h"
#include "ui/WindowRouter.h"

#include <QKeySequence>
#include <QTimer>

namespace {
constexpr qreal kPoints = 12;
constexpr qreal kSide = 22;
} // namespace

OpenWindowButton::OpenWindowButton(QWidget* parent)
    : SymbolButton(QStringLiteral("macwindow"), kPoints, help(), parent) {
    setColor(PaletteColor::moonText);
    setSide(kSide);
    setAccessibleName(QStringLiteral("Open ") + Bundle::name());
    setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(this, &QAbstractButton::clicked, this, &OpenWindowButton::open);
}

QString OpenWindowButton::help() {
    // The key is named as this desktop's keyboards name it.
    return QStringLiteral("Open ") + Bundle::name() + QStringLiteral(" (Ctrl+O)");
}

void OpenWindowButton::open() {
    WindowRouter::current().openMain();
    // The panel goes once the window is on its way, not before (closing it first could take
    // the request with it). The timer is not tied to this button, which the closing may delete.
    QTimer::singleShot(closeDelayMs, [] { WindowRouter::current().closePanel(); });
}
