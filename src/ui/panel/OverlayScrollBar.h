#pragma once
// A slim vertical bar drawn over the right edge of a scroll area, in place of the area's own
// bar, which would take its width from the content whenever the content grows past the view.
// The content keeps its full width whether it scrolls or not, as with the overlay indicators
// of other desktops; the bar shows only while there is something to scroll. Every scrolling view
// of the program's windows (a page, a list, a text box) scrolls with this bar, never with the
// desktop's stock one.

#include <QScrollBar>

class QAbstractScrollArea;

class OverlayScrollBar : public QScrollBar {
    Q_OBJECT
public:
    // Puts an overlay bar on `area` (which takes it) and turns the area's own bars off (the
    // program's views scroll only up and down; what is too wide is cut or wrapped). With
    // `margin`, a widget holding the area with room to its right, the bar sits in that room,
    // just right of the area, clear of what the area shows (a card's border, say).
    static OverlayScrollBar* attach(QAbstractScrollArea* area, QWidget* margin = nullptr);

    static constexpr int width = 7;

    // The area this bar scrolls.
    QAbstractScrollArea* area() const { return area_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayScrollBar(QAbstractScrollArea* area, QWidget* margin);
    void place();

    QAbstractScrollArea* area_;
    QWidget* margin_;
};
