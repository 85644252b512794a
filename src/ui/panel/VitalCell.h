#pragma once
// One cell of the vitals strip: the label (with the heat question's "?" when the cell offers
// it), the value in its level's colour, and the sparkline or an empty band of the same height.
// A tap anywhere on a cell with a history asks for its graph; a cell without one ignores taps.

#include "ui/panel/model/VitalsStripModel.h"

#include <QWidget>

class PanelLabel;
class QAbstractButton;
class Sparkline;

class VitalCell : public QWidget {
    Q_OBJECT
public:
    explicit VitalCell(const VitalsStripModel::Cell& model, QWidget* parent = nullptr);

    void setModel(const VitalsStripModel::Cell& model);
    const VitalsStripModel::Cell& model() const { return view_; }

    PanelLabel* label() const { return label_; }
    PanelLabel* value() const { return value_; }
    // Shown only while the model has a sparkline.
    Sparkline* sparkline() const { return sparkline_; }
    // Shown only while the model offers the heat question.
    QAbstractButton* heatButton() const { return heat_; }

    static constexpr qreal valueSize = 13;
    static constexpr qreal smallestValueScale = 0.8;

signals:
    // A tap on a cell that opens a graph.
    void tapped(Vital vital);
    void heatAsked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The value's text shrinks (to 0.8 of its size at most) to fit the cell's width.
    void fitValue();

    VitalsStripModel::Cell view_;
    PanelLabel* label_;
    QAbstractButton* heat_;
    PanelLabel* value_;
    Sparkline* sparkline_;
    QWidget* band_;
    bool pressed_ = false;
};
