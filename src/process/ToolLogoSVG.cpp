/*
 * Loads the tool-*.svg files from the compiled-in ":/logos" resource once into a table of Base64
 * text keyed by file name, and decodes one entry back into SVG bytes on request.
 */
#include "process/ToolLogoSVG.h"

#include <QDir>
#include <QFile>

// The resource lives in a static library: referencing it keeps the linker from dropping it.
static void initToolLogoResources() {
    Q_INIT_RESOURCE(toollogos);
}

namespace ToolLogoSVG {

const std::map<QString, QString>& base64() {
    static const std::map<QString, QString> table = [] {
        // The resource must be registered before QDir lists ":/logos", or the listing comes back
        // empty.
        initToolLogoResources();
        std::map<QString, QString> out;
        const QDir dir(QStringLiteral(":/logos"));
        for (const QString& file : dir.entryList({QStringLiteral("tool-*.svg")}, QDir::Files)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) continue;
            // chopped(4) drops ".svg", so "tool-vite.svg" is stored under "tool-vite"; unreadable
            // files are skipped.
            out.emplace(file.chopped(4), QString::fromLatin1(f.readAll().toBase64()));
        }
        return out;
    }();
    return table;
}

QByteArray svg(const QString& asset) {
    const auto& table = base64();
    auto it = table.find(asset);
    if (it == table.end()) return {};
    return QByteArray::fromBase64(it->second.toLatin1());
}

} // namespace ToolLogoSVG
