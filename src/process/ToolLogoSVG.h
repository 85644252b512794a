#pragma once
// The logo images: our own simple marks, kept as SVG documents compiled into the program.

#include <map>
#include <QByteArray>
#include <QString>

namespace ToolLogoSVG {

// Asset name ("tool-vite") to the standard Base64 text of its SVG document; 24 entries. Every
// mark is one path on a 24 by 24 view box, meant to be tinted, except the full-colour Bun.
const std::map<QString, QString>& base64();

// The SVG document of an asset; empty when there is no such asset.
QByteArray svg(const QString& asset);

} // namespace ToolLogoSVG
