/*
 * Shows the widget only while it is not empty, and only once it has a parent; this is applied
 * again on each emptiness change and each parent change.
 */
#include "ui/panel/PanelCollapsible.h"

#include <QEvent>

PanelCollapsible::PanelCollapsible(QWidget* parent) : QWidget(parent) {
    apply();
}

void PanelCollapsible::setEmpty(bool empty) {
    empty_ = empty;
    apply();
    updateGeometry();
}

bool PanelCollapsible::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) apply();
    return handled;
}

void PanelCollapsible::apply() {
    if (parentWidget()) setVisible(!empty_);
}
