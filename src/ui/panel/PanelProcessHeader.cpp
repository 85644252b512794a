/*
 * Lays out a process's 24-size icon beside its name. The name is a semibold paragraph of at most
 * two lines that takes the rest of the row.
 */
#include "ui/panel/PanelProcessHeader.h"

#include "ui/panel/PanelParagraph.h"
#include "ui/panel/ProcessIcon.h"

#include <QHBoxLayout>

PanelProcessHeader::PanelProcessHeader(const ProcessQuestion& q, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ProcessIcon(q.tool, q.name, q.bundleID, q.viaLauncher, 24, this), 0,
                   Qt::AlignVCenter);
    auto* name = new PanelParagraph(q.name, 13, FontWeight::semibold, this);
    name->setMaximumLines(2);
    // Stretch 1 gives the name all the width left after the icon and the 8 gap.
    row->addWidget(name, 1, Qt::AlignVCenter);
}
