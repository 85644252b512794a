/*
 * Describes an app's part kinds in plain words and builds a one-line summary of its busy parts,
 * showing any kind outside the known seven as helpers.
 */
#include "record/AppPart.h"

#include <array>
#include <QStringList>

namespace {

constexpr std::array<const char16_t*, 7> kKinds{u"pages", u"graphics", u"extensions", u"network",
                                                u"audio", u"app",      u"helpers"};

bool isKind(const QString& word) {
    for (const char16_t* k : kKinds)
        if (word == QStringView(k)) return true;
    return false;
}

} // namespace

QString AppPart::meaning(const QString& kind) {
    if (kind == u"pages") return QStringLiteral("web pages and tabs (renderer processes)");
    if (kind == u"graphics") return QStringLiteral("graphics and video (the GPU process)");
    if (kind == u"extensions") return QStringLiteral("browser extensions");
    if (kind == u"network") return QStringLiteral("networking (downloads, uploads, connections)");
    if (kind == u"audio") return QStringLiteral("audio playback");
    if (kind == u"app") return QStringLiteral("the app's main process (its windows and UI)");
    // Any unknown kind, as well as "helpers", gets the helper description.
    return QStringLiteral("other helper processes");
}

std::optional<QString> AppPart::line(const std::vector<AppPart>& parts) {
    std::vector<const AppPart*> busy;
    for (const AppPart& p : parts)
        if (p.cpu > 0) busy.push_back(&p);
    if (busy.empty()) return std::nullopt;
    // A single busy part that is the main process gives no line.
    if (busy.size() == 1 && busy.front()->k == u"app") return std::nullopt;
    QStringList pieces;
    // Only the first three busy parts, in the given order, are shown, e.g. pages at 40 and
    // graphics at 12 give "pages 40% · graphics 12%".
    for (size_t i = 0; i < busy.size() && i < 3; ++i) {
        const AppPart& p = *busy[i];
        const QString word = isKind(p.k) ? p.k : QStringLiteral("helpers");
        pieces << word + u' ' + QString::number(p.cpu) + u'%';
    }
    return pieces.join(QStringLiteral(" · "));
}
