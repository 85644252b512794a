/*
 * Shows one stay-awake option as a checkable card: a symbol at the top left, a title row with a
 * "Recommended" badge, and a wrapped detail line under it. The constructor builds and lays out the
 * child widgets once, then hands the option to setOption. setOption pushes the option's symbol,
 * tint, texts, badge visibility and selected state into those children, and it can be called again
 * later with another option. The size hints and height-for-width all come from the layout, so the
 * card gets taller as the detail wraps. paintEvent draws the plate and its outline from the stored
 * option's selected flag.
 */
#include "ui/onboarding/AwakeOptionCard.h"

#include "ui/onboarding/WrappedLabel.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Inset on all four sides between the card's edge and its content.
constexpr int kPadding = 12;
constexpr qreal kRadius = 10;

// Strengths of glow passed to Theme::color, one for the badge capsule and one for a selected
// card's plate. The badge's ink reads both, so changing either one also changes the badge label's
// colour.
constexpr qreal kBadgeFill = 0.12;
constexpr qreal kSelectedFill = 0.08;

// The small capsule behind "Recommended".
class Badge : public QWidget {
public:
    explicit Badge(const QString& text, QWidget* parent = nullptr) : QWidget(parent) {
        label_ = new PanelLabel(text, 10, FontWeight::medium, this);
        // `glow` on a capsule of `glow` cannot read at 4.5:1 in light, whatever the window's
        // colour: the word is taken just far enough from the capsule, laid over the deeper of
        // the two card plates (a selected card's).
        label_->setInk([](const Theme& theme) {
            const QColor glow = theme.color(PaletteColor::glow);
            const QColor card = FilledButton::over(theme.color(PaletteColor::glow, kSelectedFill),
                                                   theme.windowBackground());
            return FilledButton::legibleOn(glow, theme.color(PaletteColor::glow, kBadgeFill), card);
        });
        // The word is never cut short; the capsule grows to fit it.
        label_->setElideMode(Qt::ElideNone);
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(6, 1, 6, 1);
        box->addWidget(label_);
        // A fixed policy keeps the capsule at its hint, so the title row's stretch, not the badge,
        // takes any extra width.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The capsule fills the whole widget, so its size is the label plus the 6/1 margins set in
        // the constructor.
        p.fillPath(RoundedShape::capsule(rect()),
                   Theme::of(this).color(PaletteColor::glow, kBadgeFill));
    }

private:
    PanelLabel* label_;
};

} // namespace

AwakeOptionCard::AwakeOptionCard(const StayAwakeStepModel::Option& option, const QString& badge,
                                 QWidget* parent)
    : QAbstractButton(parent) {
    // The card's own font is what assistive tools and styles read for its text (the title).
    setFont(PanelFont::make(13, FontWeight::medium));
    mark_ = new SymbolView(option.symbol, 15);
    title_ = new PanelLabel(option.title, 13, FontWeight::medium);
    title_->setElideMode(Qt::ElideNone);
    badge_ = new Badge(badge);
    detail_ = WrappedLabel::make(option.detail, 12);
    detail_->setColor(PaletteColor::moonText);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
    // Keeps the title and badge together at the left instead of spread across the row.
    titleRow->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addLayout(titleRow);
    texts->addWidget(detail_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(10);
    // Top alignment keeps the mark beside the title when the detail wraps onto several lines.
    row->addWidget(mark_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);

    // The parts only show; the card itself takes every click.
    for (QWidget* w : {static_cast<QWidget*>(mark_), static_cast<QWidget*>(title_), badge_,
                       static_cast<QWidget*>(detail_)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Checkable so that setOption's setChecked gives the card a checked state for assistive tools.
    setCheckable(true);
    // Tab focus only, so a click selects the card without giving it focus.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Parent layouts then ask heightForWidth and give the wrapped detail the height it needs at
    // the width they offer.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Called last because it writes into the child widgets created above.
    setOption(option);
}

void AwakeOptionCard::setOption(const StayAwakeStepModel::Option& option) {
    option_ = option;
    mark_->setSymbol(option.symbol);
    // A given tint wins; with no tint the mark falls back to moonText.
    mark_->setColor(option.tint ? option.tint : std::optional(PaletteColor::moonText));
    title_->setText(option.title);
    detail_->setText(option.detail);
    // A hidden badge takes no room in the title row, so the title stands alone.
    badge_->setVisible(option.recommended);
    setText(option.title);
    setAccessibleName(option.title);
    // Assistive tools read the selected card as checked; the others carry no such state.
    setChecked(option.selected);
    // Repaint, since the plate's fill and outline depend on option_.selected.
    update();
}

QSize AwakeOptionCard::sizeHint() const {
    // The layout was installed on the card in the constructor, so these hints and heights measure
    // the children plus the padding.
    return layout()->sizeHint();
}

QSize AwakeOptionCard::minimumSizeHint() const {
    return layout()->minimumSize();
}

int AwakeOptionCard::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

void AwakeOptionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const QRectF plate = QRectF(rect());
    const QPainterPath shape = RoundedShape::continuous(plate, kRadius);
    // Painting follows option_.selected, not the button's checked state. A click that toggles the
    // check therefore changes the look only once setOption is called with the updated option.
    p.fillPath(shape, option_.selected ? theme.color(PaletteColor::glow, kSelectedFill)
                                       : theme.primary(0.04));
    p.setPen(
        QPen(option_.selected ? theme.color(PaletteColor::glow, 0.40) : theme.primary(0.08), 1));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn half a pixel inside the plate, with its radius reduced by 0.5, so the
    // 1-pixel pen lies within the plate's edge instead of straddling it.
    p.drawPath(RoundedShape::continuous(plate.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}
