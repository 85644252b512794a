#include "ui/panel/MenuStyle.h"

#include "ui/panel/PanelFont.h"

#include <QMenu>

namespace MenuStyle {

namespace {
constexpr qreal kTextSize = 13; // the default text size
// An entry that cannot be chosen now (Cut with nothing selected) is greyed.
constexpr qreal kDisabledOpacity = 0.3;
} // namespace

void apply(QMenu* menu, Scheme scheme) {
    if (!menu) return;
    const Theme theme(scheme);
    Theme::apply(menu, scheme);
    QPalette palette = menu->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, theme.primary(kDisabledOpacity));
    // No etched copy under a greyed entry: the style draws it in the light colour, a white
    // shadow that makes the entry read as enabled on a dark menu.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    menu->setPalette(palette);
    menu->setFont(PanelFont::make(kTextSize));
}

} // namespace MenuStyle
