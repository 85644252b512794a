/*
 * Lays out the top of the heat popover: a title, then, only when the model names a culprit, a
 * padded card. The card holds an optional logo, the name, an optional place shown in at most two
 * monospaced lines elided in the middle, and a detail line. The constructor that takes a cause
 * turns it into a model through PanelHeatHeaderModel::make.
 */
#include "ui/panel/PanelHeatHeader.h"

#include "record/CauseInfo.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/ToolLogo.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PanelHeatHeader::PanelHeatHeader(const std::optional<CauseInfo>& cause, QWidget* parent)
    : PanelHeatHeader(PanelHeatHeaderModel::make(cause), parent) {}

PanelHeatHeader::PanelHeatHeader(const PanelHeatHeaderModel& model, QWidget* parent)
    : QWidget(parent), view_(model) {
    // Two rows of the popover's own stack.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PanelLabel(model.title, 13, FontWeight::semibold, this));
    // Without a culprit the title is the only row.
    if (!model.culprit) return;
    const auto& c = *model.culprit;

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // Aligned to the top, so the logo stays beside the name when the place wraps onto two lines.
    if (c.logo) row->addWidget(new ToolLogo(*c.logo, 24), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(new PanelLabel(c.name, 12, FontWeight::semibold));
    if (c.place) {
        auto* place = new PanelParagraph(*c.place, 10.5);
        place->setFont(PanelFont::make(10.5, FontWeight::regular, FontDesign::monospaced));
        place->setColor(PaletteColor::moonText);
        place->setMaximumLines(2);
        place->setElideMode(Qt::ElideMiddle);
        texts->addWidget(place);
    }
    auto* detail = new PanelLabel(c.detail, 11);
    detail->setColor(PaletteColor::glow);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    column->addWidget(new PanelCard(body, 8));
}
