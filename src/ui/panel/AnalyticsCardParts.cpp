/*
 * Lays out the body the analytics cards share. An inner widget holds a padded column with the
 * symbol-and-title row, the muted paragraph and an empty button row. That widget is wrapped in a
 * rounded panel card, which fills the caller's widget edge to edge. The caller puts its own
 * buttons into the returned row.
 */
#include "ui/panel/AnalyticsCardParts.h"

#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace AnalyticsCardParts {
namespace {
constexpr int kSpacing = 8;
constexpr int kPadding = 12;
constexpr qreal kRadius = 10;
constexpr qreal kTitle = 13;
constexpr qreal kText = 11;
constexpr int kLabelSpacing = 6;
} // namespace

QHBoxLayout* build(QWidget* card, const QString& title, const QString& text) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* label = new QHBoxLayout;
    label->setSpacing(kLabelSpacing);
    label->addWidget(new SymbolView(QStringLiteral("chart.bar"), kTitle), 0, Qt::AlignVCenter);
    label->addWidget(new PanelLabel(title, kTitle, FontWeight::semibold), 1, Qt::AlignVCenter);
    column->addLayout(label);

    auto* body = new PanelParagraph(text, kText);
    body->setColor(PaletteColor::moonText);
    column->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kSpacing);
    column->addLayout(buttons);

    // This installs the layout on `card`, so `card` must not already have one.
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelCard(content, kRadius));
    // A minimum vertical policy lets the card grow to fit the wrapped text but never shrink below
    // its hint.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return buttons;
}

} // namespace AnalyticsCardParts
