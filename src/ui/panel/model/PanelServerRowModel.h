#pragma once
// One dev server of the Running card: its logo and kind, its ports and marks, where it runs,
// its memory or the strain it shows, the pause and stop buttons, what a click opens, the
// context menu and the stop question. The small pieces (marks, memory text, stop question) are
// shared with the main window's server table.

#include "record/DevServerInfo.h"
#include "ui/panel/model/PaletteColor.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <QUrl>
#include <vector>

struct PanelServerRowModel {
    // Which server a row stands for, across snapshots: the process, what it is, where it runs
    // and its main port. A row's hover and its stop question belong to this, never to the
    // row's place in the list, so a refresh that reorders the list cannot hand a question
    // asked about one server to another.
    struct Identity {
        std::optional<qint64> pid;
        QString kind;
        QString dir;
        std::optional<qint64> port;
        bool operator==(const Identity&) const = default;
        auto operator<=>(const Identity&) const = default;
    };

    // A mark beside the ports: its symbol, and its label as help text and accessible name.
    struct Mark {
        QString symbol;
        QString label;
        bool operator==(const Mark&) const = default;
    };

    // The right-hand figure: the strain's symbol and value in `glow`, or plain memory.
    struct Memory {
        std::optional<QString> symbol; // "speedometer" or "arrow.up.right" with a strain
        QString text;
        PaletteColor color = PaletteColor::moonText;
        QString help; // empty without a strain
        bool operator==(const Memory&) const = default;
    };

    enum class MenuAction { openInBrowser, copyLink, pause, divider, stop };
    struct MenuEntry {
        MenuAction action = MenuAction::divider;
        QString title; // empty for the divider
        bool destructive = false;
        bool operator==(const MenuEntry&) const = default;
    };

    Identity identity;
    QString kind; // shown, and the logo's kind
    std::vector<qint64> ports;
    QString portsText;
    std::vector<Mark> marks;
    std::optional<QString> location; // also its help text
    Memory memory;
    // The process the buttons act on; absent without one (then there are no buttons).
    std::optional<int32_t> pid;
    bool resumes = false; // the pause button resumes a paused server
    QString pauseSymbol;
    QString pauseLabel;
    QString stopSymbol = QStringLiteral("stop.fill");
    QString stopLabel = QStringLiteral("Stop\u2026");
    std::optional<QUrl> localURL;
    std::optional<QUrl> browserURL; // what a click opens; also decides the hover highlight
    QString help;                   // empty without a browser address
    std::vector<MenuEntry> menu;
    QString stopQuestion;
    QString stopDetail = QStringLiteral("Ends everything it started");

    bool operator==(const PanelServerRowModel&) const = default;

    static PanelServerRowModel make(const DevServerInfo& server);

    static Identity identityOf(const DevServerInfo& server);
    // ":3000 :3001"; empty without ports.
    static QString portsTextOf(const std::vector<qint64>& ports);
    // The paused mark, then the reachable-from-other-devices mark, those that apply.
    static std::vector<Mark> marksOf(const DevServerInfo& server);
    static Memory memoryOf(const DevServerInfo& server);
    // A server's pid as a process id to signal: absent when it is missing or cannot name a
    // single process (0, negative or beyond 32 bits would reach a group or a wrong process).
    static std::optional<int32_t> processID(const std::optional<qint64>& pid);
    // Whether a new row starts with its stop question open: only in the state gallery (an
    // inert program), for the server that listens on the gallery's chosen port.
    static bool startsAsking(const std::vector<qint64>& ports, bool inert,
                             const std::optional<int>& fixturePort);
};
