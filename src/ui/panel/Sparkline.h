#pragma once
// The small chart of a vitals cell: the smoothed line of the values over a fill that fades
// downwards, no axes, the line taking a threshold's colour above it. It fills whatever frame it
// is given and is clipped to it.

#include "ui/panel/model/SparklineModel.h"

#include <QWidget>

class Theme;

class Sparkline : public QWidget {
    Q_OBJECT
public:
    explicit Sparkline(QWidget* parent = nullptr);

    void setModel(const SparklineModel& model);
    const SparklineModel& model() const { return view_; }

    static constexpr qreal lineWidth = 1.8;
    static constexpr qreal fillTop = 0.28;
    static constexpr qreal fillBottom = 0.02;

    // Draws the chart into `rect`: values evenly spread from its left to its right edge, the
    // vertical scale from its bottom (the floor) to its top. Nothing without values.
    static void paint(QPainter& painter, const QRectF& rect, const SparklineModel& model,
                      const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SparklineModel view_;
};
