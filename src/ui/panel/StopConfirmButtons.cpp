#include "ui/panel/StopConfirmButtons.h"

#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr qreal kTextSize = 13; // the default text size
constexpr int kSidePadding = 8;
constexpr int kEndPadding = 2;

// "Stop" in white on a capsule of the alert colour, with no bezel of its own.
class StopCapsule : public QAbstractButton {
public:
    explicit StopCapsule(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Stop"));
        setFont(PanelFont::make(kTextSize));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 2 * kSidePadding,
                int(std::ceil(fm.height())) + 2 * kEndPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme theme = Theme::of(this);
        const QRectF r = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.color(PaletteColor::alert, isDown() ? 0.8 : 1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

StopConfirmButtons::StopConfirmButtons(QWidget* parent) : QWidget(parent) {
    cancel_ = new PanelButton(QStringLiteral("Cancel"), this);
    stop_ = new StopCapsule(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    row->addWidget(stop_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(cancel_, &QAbstractButton::clicked, this, &StopConfirmButtons::cancelled);
    connect(stop_, &QAbstractButton::clicked, this, &StopConfirmButtons::stopped);
}
