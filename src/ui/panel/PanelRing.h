#pragma once
// The header's ring: the battery level around a small picture of this computer, the awake cup
// on the picture while it is held awake, and a chip on the top-left corner that tells how it
// is powered.
//
// The chip hangs over the ring's top-left edge, and a widget cannot draw outside itself, so
// the widget reserves that overhang on its top and left: the ring's own d × d square starts at
// ringOrigin().

#include "ui/panel/model/PanelRingModel.h"

#include <QWidget>

class Theme;

class PanelRing : public QWidget {
    Q_OBJECT
public:
    explicit PanelRing(qreal diameter, QWidget* parent = nullptr);

    void setModel(const PanelRingModel& model);
    const PanelRingModel& model() const { return model_; }
    qreal diameter() const { return diameter_; }
    // Stands over the painted cup while it shows, named "Kept awake".
    QWidget* cupBadge() const { return cup_; }
    QPointF ringOrigin() const;

    QSize sizeHint() const override;

    // Draws the ring with its d × d square at `origin`.
    static void paint(QPainter& painter, const QPointF& origin, qreal diameter,
                      const PanelRingModel& model, const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeCup();

    PanelRingModel model_;
    qreal diameter_;
    QWidget* cup_;
};
