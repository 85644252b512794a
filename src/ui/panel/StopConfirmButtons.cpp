#include "ui/panel/StopConfirmButtons.h"

#include "ui/panel/CapsuleButton.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/Theme.h"

#include <QHBoxLayout>

namespace {

constexpr qreal kTextSize = 13; // the default text size
constexpr int kSidePadding = 8;
constexpr int kEndPadding = 2;

// "Stop" in white on a capsule of the alert colour, with no bezel of its own. The dark
// scheme's alert is a light red that white does not read on, so this one button keeps the
// deeper red of the light scheme in both; the palette's alert stays as it is everywhere else.
// Held down, the red deepens (a paler one would take the white below 4.5:1).
CapsuleButton* stopCapsule(QWidget* parent) {
    return new CapsuleButton(
        QStringLiteral("Stop"), PanelFont::make(kTextSize),
        [](const Theme&, bool down) {
            const QColor red = Theme(Scheme::light).color(PaletteColor::alert);
            return down ? red.darker(115) : red;
        },
        [](const Theme&) { return QColor(Qt::white); }, QSize(kSidePadding, kEndPadding), 0,
        parent);
}

} // namespace

StopConfirmButtons::StopConfirmButtons(QWidget* parent) : QWidget(parent) {
    cancel_ = new PanelButton(QStringLiteral("Cancel"), this);
    stop_ = stopCapsule(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    row->addWidget(stop_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(cancel_, &QAbstractButton::clicked, this, &StopConfirmButtons::cancelled);
    connect(stop_, &QAbstractButton::clicked, this, &StopConfirmButtons::stopped);
}
