#pragma once
// One job's row in a job list: who does the work and what it is, its state in words with how
// long it has been so, the agent's note, the job's facts, the glyph at the start and, for a
// finished job with an output file, the button that shows the file.

#include "jobs/Job.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct PanelJobRowModel {
    // How a state looks: its symbol, its colour and its words.
    struct Look {
        QString symbol;
        PaletteColor color = PaletteColor::moonText;
        QString word;
        bool operator==(const Look&) const = default;
    };

    QString id;
    QString source;
    QString title;
    std::optional<Look> look; // none for a job that only carries facts
    // The words are in the state's colour only while the job waits for the person; the glyph
    // alone carries the colour of every other state.
    PaletteColor wordColor = PaletteColor::moonText;
    std::optional<QString> note;
    QStringList facts;

    // The glyph: the source's logo tile, with the look's symbol as a badge when there is a
    // look; without a logo, the look's symbol, or a small dot for a job without a look.
    std::optional<QString> logo;
    QString glyphSymbol;
    qreal glyphSize = 0; // points of `glyphSymbol` (the badge's size is fixed)
    PaletteColor glyphColor = PaletteColor::moonText;
    bool badge = false;

    // A finished job's output file, to show in the file manager.
    std::optional<QString> reveal;
    QString revealHelp = QStringLiteral("Show in Folder");

    bool operator==(const PanelJobRowModel&) const = default;

    static PanelJobRowModel make(const Job& job, const QDateTime& now);
    // The look of a job's state at `now`; none for a job without a state.
    static std::optional<Look> lookOf(const Job& job, const QDateTime& now);

    static constexpr qreal stateSymbolSize = 13;
    static constexpr qreal dotSize = 6;
};
