#include "ui/panel/PanelJobRow.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/SymbolButton.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogo.h"
#include "ui/panel/ToolLogoCache.h"

#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal kTile = 18;
constexpr qreal kFrameHeight = 16;
constexpr qreal kFrameTop = 1;
constexpr qreal kBadgeSymbol = 7.5;
constexpr qreal kBadgePadding = 1.5;
// The badge's centre lies this far out from the tile's bottom trailing corner, so the badge sits
// on the corner and leaves most of the logo in sight (about a quarter of each side is covered).
constexpr qreal kBadgeOut = 1;
// Between the badge and the texts, clear of the title.
constexpr int kBadgeGap = 4;
constexpr int kSpacing = 8;

qreal badgeSide() {
    return SymbolIcon::side(kBadgeSymbol) + 2 * kBadgePadding;
}

// How far the badge reaches past the tile's trailing edge (and its bottom edge).
int badgeOverhang() {
    return int(std::ceil(kBadgeOut + badgeSide() / 2));
}

class JobGlyph : public QWidget {
public:
    JobGlyph(const PanelJobRowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setFixedSize(PanelJobRow::glyphSize());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Named, so that checks can tell the tool's initial on its tile (a picture) from text.
        setObjectName(QStringLiteral("jobGlyph"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelJobRow::paintGlyph(p, model_, Theme::of(this));
    }

private:
    PanelJobRowModel model_;
};

} // namespace

QSize PanelJobRow::glyphSize() {
    return {int(kTile) + badgeOverhang(), int(kTile) + badgeOverhang()};
}

int PanelJobRow::textInset() {
    // The row's padding, the glyph's box (the badge included) and the gap after it; never
    // nearer to the glyph than the usual spacing after its 18-point frame.
    return kRowPadding + std::max(int(kTile) + kSpacing, glyphSize().width() + kBadgeGap);
}

void PanelJobRow::paintGlyph(QPainter& p, const PanelJobRowModel& m, const Theme& theme) {
    const QRectF frame(0, kFrameTop, kTile, kFrameHeight);
    if (!m.logo) {
        SymbolIcon::paint(p, SymbolIcon::box(frame.center(), m.glyphSize), m.glyphSymbol,
                          theme.color(m.glyphColor));
        return;
    }
    const QRectF tile(frame.center() - QPointF(kTile, kTile) / 2, QSizeF(kTile, kTile));
    ToolLogo::paint(p, tile, *m.logo, theme, ToolLogoCache::shared());
    if (!m.badge) return;
    const qreal d = badgeSide();
    const QPointF centre = tile.bottomRight() + QPointF(kBadgeOut, kBadgeOut);
    const QRectF chip(centre - QPointF(d, d) / 2, QSizeF(d, d));
    QPainterPath circle;
    circle.addEllipse(chip);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Theme onChip = theme.onBadgeChip(p, circle);
    p.restore();
    SymbolIcon::paint(p, SymbolIcon::box(chip.center(), kBadgeSymbol), m.glyphSymbol,
                      onChip.color(m.glyphColor));
}

PanelJobRow::PanelJobRow(const PanelJobRowModel& model, QWidget* parent)
    : QWidget(parent), view_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPadding, 6, kRowPadding, 6);
    row->setSpacing(0);
    // The badge hangs into the gap after the glyph.
    row->addWidget(new JobGlyph(model, this), 0, Qt::AlignTop);
    row->addSpacing(textInset() - kRowPadding - glyphSize().width());

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(4);
    auto* source = new PanelLabel(model.source, 12, FontWeight::medium, this);
    source->setElideMode(Qt::ElideNone); // it keeps its width; the title gives way first
    auto* dot = new PanelLabel(QStringLiteral("\u00B7"), 12, FontWeight::regular, this);
    dot->setColor(PaletteColor::moonText);
    dot->setElideMode(Qt::ElideNone);
    auto* title = new PanelLabel(model.title, 12, FontWeight::regular, this);
    title->setElideMode(Qt::ElideMiddle);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title->setToolTip(PlainToolTip::of(model.title));
    heading->addWidget(source, 0);
    heading->addWidget(dot, 0);
    heading->addWidget(title, 1);
    texts->addLayout(heading);

    if (model.look) {
        auto* word = new PanelLabel(model.look->word, 11, FontWeight::regular, this);
        word->setColor(model.wordColor);
        texts->addWidget(word);
    }
    if (model.note) {
        auto* note = new PanelParagraph(*model.note, 10.5, FontWeight::regular, this);
        note->setColor(PaletteColor::moonText);
        note->setMaximumLines(2);
        texts->addWidget(note);
    }
    for (const QString& fact : model.facts) {
        auto* line = new PanelLabel(fact, 11, FontWeight::regular, this);
        line->setColor(PaletteColor::moonText);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    row->addSpacing(4);

    if (model.reveal) {
        reveal_ = new SymbolButton(QStringLiteral("folder"), 11, model.revealHelp, this);
        reveal_->setColor(PaletteColor::moonText);
        row->addWidget(reveal_, 0, Qt::AlignTop);
        const QString path = *model.reveal;
        connect(reveal_, &SymbolButton::clicked, this, [this, path] { emit revealPressed(path); });
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}
