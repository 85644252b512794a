#pragma once
// The chart of a vital history sheet: the last half hour as a smooth line over a fading area,
// the vital's warning levels as dashed rules, time marks below and value marks on the trailing
// side. Dragging along it selects the sample under the pointer (the selection snaps to the
// nearest sample); letting go clears it.

#include "ui/panel/model/VitalHistorySheetModel.h"

#include <optional>
#include <QWidget>

class Theme;

class VitalChart : public QWidget {
    Q_OBJECT
public:
    explicit VitalChart(QWidget* parent = nullptr);

    void setModel(const VitalHistorySheetModel& model);
    const VitalHistorySheetModel& model() const { return view_; }

    // The position on the time axis being dragged over, in minutes.
    std::optional<double> selected() const { return selected_; }
    void setSelected(std::optional<double> minutes);

    static constexpr qreal lineWidth = 2.2;
    static constexpr qreal fillTop = 0.22;
    static constexpr qreal fillBottom = 0.02;

    // The plot inside a chart drawn into `rect`: the rest holds the axes' labels.
    static QRectF plotRect(const QRectF& rect, const VitalHistorySheetModel& model);
    // Where a time (minutes) and a value lie in `plot`.
    static qreal xOf(const QRectF& plot, const VitalHistorySheetModel& model, double minutes);
    static qreal yOf(const QRectF& plot, const VitalHistorySheetModel& model, double value);
    // The time under a horizontal position, kept inside the time axis.
    static double minutesAt(const QRectF& plot, const VitalHistorySheetModel& model, qreal x);

    static void paint(QPainter& painter, const QRectF& rect, const VitalHistorySheetModel& model,
                      std::optional<double> selected, const Theme& theme);

signals:
    void selectedChanged(std::optional<double> minutes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void selectAt(qreal x);

    VitalHistorySheetModel view_;
    std::optional<double> selected_;
    bool dragging_ = false;
};
