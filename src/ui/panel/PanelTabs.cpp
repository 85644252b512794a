/*
 * Builds the tab bar as a row of private TabButton widgets, one per entry of allPanelTabs, each
 * given equal stretch. Any change of tab or dots remakes the whole PanelTabsModel and hands each
 * button its Button entry by index. A click selects the tab before it emits tabPicked, so the bar
 * already shows the new selection when the owner hears of it. The bar paints only its rounded
 * backdrop; each button paints its own plate, title and dot over it.
 */
#include "ui/panel/PanelTabs.h"

#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// kBarRadius rounds the bar's backdrop and kButtonRadius the selected plate. kDot is the dot's
// diameter and kDotGap its gap after the title; sizeHint and paintEvent both use these, so the
// measured width and the drawn width agree.
constexpr qreal kBarRadius = 8;
constexpr qreal kButtonRadius = 6;
constexpr qreal kTextSize = 12;
constexpr qreal kDot = 5;
constexpr qreal kDotGap = 4;
constexpr int kVerticalPadding = 5;

// One tab: its title (and dot) centred in its share of the bar, on a plate while selected.
class TabButton : public QAbstractButton {
public:
    explicit TabButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        // Ignored horizontally, so the layout's equal stretch decides each button's width rather
        // than its title length; the height is fixed at sizeHint's height.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setButton(const PanelTabsModel::Button& b) {
        button_ = b;
        setText(b.title);
        setAccessibleName(b.title);
        setFont(PanelFont::make(kTextSize, b.weight));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        // Sized for the stressed title, so selecting a tab never changes the bar's height.
        const QFontMetricsF fm(PanelFont::make(kTextSize, FontWeight::semibold));
        // For example, a title 40 wide with a dot needs 40 + 4 + 5 = 49 points.
        const qreal dot = button_.dot ? kDotGap + kDot : 0;
        return {int(std::ceil(fm.horizontalAdvance(button_.title) + dot)),
                int(std::ceil(fm.height())) + 2 * kVerticalPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme theme = Theme::of(this);
        if (button_.selected)
            p.fillPath(RoundedShape::continuous(QRectF(rect()), kButtonRadius), theme.primary(0.1));
        const QFontMetricsF fm(font());
        const qreal textWidth = fm.horizontalAdvance(button_.title);
        const qreal total = textWidth + (button_.dot ? kDotGap + kDot : 0);
        // The title and dot are centred as one group. With width 100, a title 40 wide and a dot,
        // total is 49 and left is 25.5, so the dot starts at 25.5 + 40 + 4 = 69.5.
        const qreal left = (width() - total) / 2;
        p.setFont(font());
        p.setPen(theme.ink(button_.color));
        // The text rectangle is only as wide as the title (plus one), so left alignment puts the
        // title exactly at `left`, where the dot's position is measured from.
        p.drawText(QRectF(left, 0, textWidth + 1, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button_.title);
        if (button_.dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.color(PaletteColor::glow));
            p.drawEllipse(QRectF(left + textWidth + kDotGap, (height() - kDot) / 2, kDot, kDot));
        }
    }

private:
    PanelTabsModel::Button button_;
};

} // namespace

PanelTabs::PanelTabs(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Button order follows allPanelTabs, and setModel relies on that order when it pairs buttons
    // with model entries by index.
    for (PanelTab tab : allPanelTabs) {
        auto* button = new TabButton(this);
        row->addWidget(button, 1, Qt::AlignVCenter);
        buttons_.push_back(button);
        // setTab runs before the signal, so the selection is already drawn when tabPicked reaches
        // the owner.
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            setTab(tab);
            emit tabPicked(tab);
        });
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The first render uses the default tab_ and an empty dots_.
    setModel(PanelTabsModel::make(tab_, dots_));
}

void PanelTabs::setModel(const PanelTabsModel& model) {
    view_ = model;
    // Buttons and entries are paired by index, and the loop stops at the shorter list; any extra
    // button keeps whatever it showed before.
    for (size_t i = 0; i < buttons_.size() && i < model.buttons.size(); ++i)
        static_cast<TabButton*>(buttons_[i])->setButton(model.buttons[i]);
    update();
}

void PanelTabs::setTab(PanelTab tab) {
    tab_ = tab;
    setModel(PanelTabsModel::make(tab_, dots_));
}

void PanelTabs::setDots(const std::set<PanelTab>& dots) {
    dots_ = dots;
    setModel(PanelTabsModel::make(tab_, dots_));
}

void PanelTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(RoundedShape::continuous(QRectF(rect()), kBarRadius), Theme::of(this).primary(0.05));
}
