#pragma once
// A soft fade over the bottom of a scroll area's view while more of the content lies below, so
// that a row cut by the view's edge reads as "the list goes on" rather than as a sliver.

#include <functional>
#include <QWidget>

class QScrollArea;
class Theme;

class ScrollEndFade : public QWidget {
    Q_OBJECT
public:
    // What the content stands on, in a scheme: the fade ends in that colour.
    using Ground = std::function<QColor(const Theme&)>;

    // Puts a fade on `area` (which takes it).
    static ScrollEndFade* attach(QScrollArea* area, Ground ground);

    static constexpr int height = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScrollEndFade(QScrollArea* area, Ground ground);
    void place();

    QScrollArea* area_;
    Ground ground_;
};
