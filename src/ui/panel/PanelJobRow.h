#pragma once
// One job of a job list: the glyph, the heading (source · title), the state's words, the
// agent's note, the facts and, for a finished job with an output file, the folder button that
// asks for the file to be shown (`revealPressed`).

#include "ui/panel/model/PanelJobRowModel.h"

#include <QWidget>

class PanelLabel;
class QPainter;
class Theme;
class PanelParagraph;
class SymbolButton;
class QVBoxLayout;

class PanelJobRow : public QWidget {
    Q_OBJECT
public:
    explicit PanelJobRow(const PanelJobRowModel& model, QWidget* parent = nullptr);

    const PanelJobRowModel& model() const { return view_; }
    // The folder button; null when the job offers no file.
    SymbolButton* revealButton() const { return reveal_; }

    // The glyph's box: the logo tile (or the symbol) sits in an 18 by 16 frame, and a badge
    // sits on the tile's bottom trailing corner, reaching past it.
    static QSize glyphSize();
    // Where the text column starts, from the row's leading edge (dividers start there too).
    static int textInset();
    static constexpr int kRowPadding = 10;
    static void paintGlyph(QPainter& painter, const PanelJobRowModel& model, const Theme& theme);

signals:
    void revealPressed(const QString& path);

private:
    PanelJobRowModel view_;
    SymbolButton* reveal_ = nullptr;
};
