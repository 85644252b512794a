#pragma once
// The main window's server table: one section per checkout group, one row per server with its
// logo, name and marks, ports, folder, memory and the row's actions, and the table's height.
// At most one row asks whether to stop its server; which one is kept as the row's identity,
// never its position, so a refresh that moves or removes rows cannot pass the question on.

#include "ui/panel/model/PanelServerRowModel.h"
#include "ui/window/pages/model/ServerTableRow.h"
#include "workspace/CheckoutGroup.h"

#include <optional>
#include <QString>
#include <QUrl>
#include <vector>

struct WindowServerTableModel {
    struct Row {
        QString id;
        // The parts the panel's server rows draw alike: kind, marks, ports text, memory, pid,
        // the pause button's look, the browser address and its help, the stop question.
        PanelServerRowModel server;
        bool confirming = false;
        // The folder cell: the folder (or the stop question while confirming) and its help.
        QString folderText;
        QString folderHelp;
        bool operator==(const Row&) const = default;

        // The Open button: not for Expo, a paused server or one without a port.
        bool hasOpen() const { return server.browserURL.has_value(); }
        // Pause (or Resume) and Stop… need a process to act on.
        bool hasProcessButtons() const { return server.pid.has_value(); }
    };

    struct Section {
        QString title;
        std::vector<Row> rows;
        bool operator==(const Section&) const = default;
    };

    std::vector<Section> sections;
    int height = 0; // points, so that the whole table shows inside the scrolling page

    bool operator==(const WindowServerTableModel&) const = default;

    static WindowServerTableModel make(const std::vector<CheckoutGroup>& groups,
                                       const std::optional<QString>& confirming);

    // 36 + 26 per group + 20 between groups + 28 per server + 14.
    static int heightOf(int groups, int servers);

    static constexpr int headerHeight = 36;
    static constexpr int sectionHeight = 26;
    static constexpr int sectionGap = 20;
    static constexpr int rowHeight = 28;
    static constexpr int bottom = 14;
    static constexpr int actionsWidth = 130;

    static inline const QString openTitle = QStringLiteral("Open");
    static inline const QString confirmText = QStringLiteral("Stop? Ends everything it started.");
};
