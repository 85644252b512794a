/*
 * Picks the panel's font families once, from what the font database lists, and builds QFonts from
 * layout points, mapping the panel's weight names onto Qt weights.
 */
#include "ui/panel/PanelFont.h"

#include <cmath>
#include <QFontDatabase>
#include <QStringList>

namespace PanelFont {
namespace {

QString firstInstalled(const QStringList& wanted) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    // When no wanted family is installed, the last one is returned anyway and Qt substitutes a
    // face for it.
    return wanted.last();
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    // Only reached for a value outside the enum.
    return QFont::Normal;
}

} // namespace

QString family() {
    static const QString name =
        firstInstalled({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    return name;
}

QString monospacedFamily() {
    static const QString name = firstInstalled({QStringLiteral("DejaVu Sans Mono")});
    return name;
}

QFont make(qreal size, FontWeight weight, FontDesign design) {
    QFont font(design == FontDesign::monospaced ? monospacedFamily() : family());
    // For example, 10.5 rounds to 11 pixels, and 0.4 rounds to 0, which is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(qtWeight(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace PanelFont
