#include "ui/panel/PanelAppRow.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/ProcessIcon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr qreal kIcon = 22;
constexpr int kCPUWidth = 36;
constexpr int kMemoryWidth = 50;
} // namespace

PanelAppRow::PanelAppRow(const ProcessRow& row, const PanelAppRowModel& model, QWidget* parent)
    : QWidget(parent), row_(row), view_(model) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 5, 10, 5);
    line->setSpacing(9);
    line->addWidget(new ProcessIcon(model.tool, model.name, model.bundleID, model.cli, kIcon, this),
                    0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(3);
    auto* title = new PanelLabel(model.title, 12, FontWeight::medium, this);
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    heading->addWidget(title, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    texts->addLayout(heading);
    if (model.subtitle) {
        auto* subtitle = new PanelLabel(*model.subtitle, 10.5, FontWeight::regular, this);
        subtitle->setFontStyle(10.5, FontWeight::regular, FontDesign::monospaced);
        subtitle->setColor(PaletteColor::moonText);
        subtitle->setToolTip(*model.subtitle);
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(subtitle);
    }
    // The row's own spacing keeps more than the 4 points wanted between texts and figures.
    line->addLayout(texts, 1);

    auto* cpu = new PanelLabel(model.cpuText, 11, FontWeight::regular, this);
    cpu->setColor(model.cpuColor);
    cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cpu->setElideMode(Qt::ElideNone);
    cpu->setMinimumWidth(kCPUWidth);
    line->addWidget(cpu, 0, Qt::AlignVCenter);
    auto* memory = new PanelLabel(model.memoryText, 11, FontWeight::regular, this);
    memory->setColor(PaletteColor::moonText);
    memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    memory->setElideMode(Qt::ElideNone);
    memory->setMinimumWidth(kMemoryWidth);
    line->addWidget(memory, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
