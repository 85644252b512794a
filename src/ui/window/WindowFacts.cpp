#include "ui/window/WindowFacts.h"

#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr qreal kFontSize = 12;
// A fact's text may shrink this far before it is cut.
constexpr qreal kSmallestScale = 0.85;
constexpr qreal kRuleOpacity = 0.1;

// The thin upright rule between two facts.
class FactRule : public QWidget {
public:
    FactRule() { setFixedSize(1, WindowFacts::dividerHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::of(this).primary(kRuleOpacity));
    }
};

// One line of text that takes a smaller size, down to 85 %, before it is cut at the end.
class FactText : public PanelLabel {
public:
    explicit FactText(const QString& text) : PanelLabel(text, kFontSize) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Always the full size's width, so a wider row gives the full size back.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(PanelFont::make(kFontSize));
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 1,
                PanelLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {0, PanelLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        PanelLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        // Whole sizes only: the font is made at whole logical pixels.
        for (qreal size = kFontSize; size >= kFontSize * kSmallestScale; size -= 1) {
            const QFont font = PanelFont::make(size);
            if (QFontMetricsF(font).horizontalAdvance(text()) <= width() ||
                size - 1 < kFontSize * kSmallestScale) {
                setFontStyle(size, FontWeight::regular);
                return;
            }
        }
    }
};

} // namespace

WindowFacts::WindowFacts(QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    auto* card = new PanelCard(content, cardRadius);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WindowFacts::setModel(const WindowFactsModel& model) {
    if (model == view_ && !parts_.empty()) return;
    view_ = model;
    for (QWidget* part : parts_)
        delete part;
    parts_.clear();
    icons_.clear();
    texts_.clear();
    dividers_ = 0;
    while (row_->count() > 0)
        delete row_->takeAt(0);

    for (const WindowFactsModel::Fact& fact : view_.facts) {
        if (!parts_.empty()) {
            auto* rule = new FactRule;
            row_->addWidget(rule, 0, Qt::AlignVCenter);
            parts_.push_back(rule);
            ++dividers_;
        }
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, factPadding, 0, factPadding);
        line->setSpacing(factSpacing);
        auto* icon = new SymbolView(fact.icon, kFontSize);
        icon->setColor(WindowFactsModel::iconColor(fact.reading));
        auto* text = new FactText(fact.text);
        text->setColor(WindowFactsModel::textColor(fact.reading));
        // Icon and text stay together in the middle of the fact's share.
        line->addStretch(1);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addWidget(text, 0, Qt::AlignVCenter);
        line->addStretch(1);
        row_->addWidget(cell, 1);
        parts_.push_back(cell);
        icons_.push_back(icon);
        texts_.push_back(text);
    }
    updateGeometry();
}
