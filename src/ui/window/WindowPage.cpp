#include "ui/window/WindowPage.h"

#include "ui/panel/OverlayScrollBar.h"

#include <QVBoxLayout>

WindowPage::WindowPage(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The page lies on the window's background colour, under the scroll bar too.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    column_ = new QWidget;
    column_->setBackgroundRole(QPalette::Window);
    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    // Items stack from the top; the room left over stays below them.
    layout_->addStretch(1);
    setWidget(column_);
    // The slim bar over the padding, never the stock bar beside the column: a page that runs a
    // few points past the window keeps its width and its look.
    OverlayScrollBar::attach(this);
}

void WindowPage::addItem(QWidget* item, Qt::Alignment alignment) {
    layout_->insertWidget(layout_->count() - 1, item, 0, alignment);
}
