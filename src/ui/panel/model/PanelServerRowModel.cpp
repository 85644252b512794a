/*
 * Derives every shown part of a dev server row from one DevServerInfo. The static helpers
 * (identity, ports text, marks, memory, pid check) are called by make and can also be called
 * alone. Whether the server is paused drives the pause button, the browser address and the menu
 * together.
 */
#include "ui/panel/model/PanelServerRowModel.h"

#include <algorithm>
#include <limits>
#include <QStringList>

namespace {

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

} // namespace

PanelServerRowModel PanelServerRowModel::make(const DevServerInfo& s) {
    PanelServerRowModel m;
    // An unknown paused state counts as running.
    const bool paused = s.paused.value_or(false);
    m.identity = identityOf(s);
    m.kind = s.kind;
    m.ports = s.ports;
    m.portsText = portsTextOf(s.ports);
    m.marks = marksOf(s);
    if (s.project)
        m.location = s.subdir;
    else
        m.location = s.dir;
    m.memory = memoryOf(s);
    m.pid = processID(s.pid);
    m.resumes = paused;
    m.pauseSymbol = paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    m.pauseLabel = paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    m.localURL = s.localURL();
    // localURL is kept for every server, but only a running non-Expo server gets a browser
    // address. That address decides the hover help and the Open and Copy entries.
    if (s.kind != u"Expo" && !paused) m.browserURL = m.localURL;
    if (m.browserURL) {
        const QString host = m.browserURL->host(QUrl::FullyEncoded);
        m.help = QStringLiteral("Open ") + (host.isEmpty() ? QStringLiteral("localhost") : host) +
                 u':' + QString::number(std::max(m.browserURL->port(), 0)) +
                 QStringLiteral(" in your browser");
    }
    // Open and Copy follow the same rule as the click: an Expo server is opened on a phone,
    // and a paused one would not answer.
    if (m.browserURL) {
        m.menu.push_back({MenuAction::openInBrowser, QStringLiteral("Open in Browser")});
        m.menu.push_back({MenuAction::copyLink, QStringLiteral("Copy Link")});
    }
    // The entries are added in the order Open, Copy, Pause or Resume, a divider, then the
    // destructive Stop. A server without a usable pid gets only the browser entries, or no entries
    // at all.
    if (m.pid) {
        m.menu.push_back({MenuAction::pause, m.pauseLabel});
        m.menu.push_back({MenuAction::divider, QString()});
        m.menu.push_back({MenuAction::stop, QStringLiteral("Stop Server\u2026"), true});
    }
    m.stopQuestion = s.stopQuestion();
    return m;
}

PanelServerRowModel::Identity PanelServerRowModel::identityOf(const DevServerInfo& s) {
    Identity id;
    id.pid = s.pid;
    id.kind = s.kind;
    id.dir = s.dir;
    // The first port stands as the main port, and a server without ports has none in its identity.
    if (!s.ports.empty()) id.port = s.ports.front();
    return id;
}

QString PanelServerRowModel::portsTextOf(const std::vector<qint64>& ports) {
    QStringList parts;
    // Each port gets a colon, and the parts are joined by single spaces: {3000, 3001} gives ":3000
    // :3001".
    for (qint64 port : ports)
        parts << u':' + QString::number(port);
    return parts.join(u' ');
}

std::vector<PanelServerRowModel::Mark> PanelServerRowModel::marksOf(const DevServerInfo& s) {
    std::vector<Mark> out;
    if (s.paused.value_or(false))
        out.push_back({QStringLiteral("pause.fill"), QStringLiteral("Paused")});
    if (s.exposed.value_or(false))
        out.push_back({QStringLiteral("wifi"), QStringLiteral("Reachable from other devices")});
    return out;
}

PanelServerRowModel::Memory PanelServerRowModel::memoryOf(const DevServerInfo& s) {
    Memory m;
    // A strain replaces the memory figure entirely: its value is shown in glow with the busy or
    // rising symbol, and the help reads "<title>. <sentence>".
    if (const auto strain = s.strain()) {
        m.symbol = strain->kind == ServerStrain::Kind::busy ? QStringLiteral("speedometer")
                                                            : QStringLiteral("arrow.up.right");
        m.text = strain->value;
        m.color = PaletteColor::glow;
        m.help = strain->title + QStringLiteral(". ") + strain->sentence;
        return m;
    }
    // Without a strain, the memory is shown in gigabytes with one decimal, so 2 gives "2.0 GB".
    m.text = oneDecimal(s.gb) + QStringLiteral(" GB");
    return m;
}

std::optional<int32_t> PanelServerRowModel::processID(const std::optional<qint64>& pid) {
    // The range check keeps out an absent pid, 0, negatives, and values that would not fit in
    // int32_t.
    if (!pid || *pid <= 0 || *pid > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(*pid);
}

bool PanelServerRowModel::startsAsking(const std::vector<qint64>& ports, bool inert,
                                       const std::optional<int>& fixturePort) {
    // Outside an inert program, or with no chosen port, no row opens asking. The port is widened
    // to qint64 to compare with the listed ports.
    if (!inert || !fixturePort) return false;
    return std::find(ports.begin(), ports.end(), qint64(*fixturePort)) != ports.end();
}
