/*
 * Lays the title and a smaller, dimmer count label out left-aligned in one row, with the leftover
 * width after them; setCount stores the count and writes it in the locale's digit grouping, or
 * hides the label when there is no count.
 */
#include "ui/window/WindowHeading.h"

#include "ui/panel/PanelLabel.h"

#include <QHBoxLayout>

WindowHeading::WindowHeading(const QString& title, std::optional<qint64> count, QWidget* parent)
    : QWidget(parent) {
    title_ = new PanelLabel(title, 13, FontWeight::semibold);
    countLabel_ = new PanelLabel(QString(), 12);
    countLabel_->setColor(PaletteColor::moonText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(indent, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(countLabel_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Run only once the count label exists, so a heading made with no count starts with that label
    // hidden.
    setCount(count);
}

QString WindowHeading::title() const {
    return title_->text();
}

void WindowHeading::setTitle(const QString& title) {
    title_->setText(title);
}

void WindowHeading::setCount(std::optional<qint64> count) {
    count_ = count;
    countLabel_->setText(count ? countText(*count) : QString());
    countLabel_->setVisible(count.has_value());
}

QString WindowHeading::countText(qint64 count, const QLocale& locale) {
    return locale.toString(count);
}
