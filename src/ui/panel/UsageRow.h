#pragma once
// One line of a list of busy processes: the app's icon (the placeholder without one), the name
// cut in the middle when it is too long, the value text, and a thin bar of the process's share.

#include "ui/panel/model/UsageRowModel.h"

#include <QWidget>

class AppIconView;

class UsageRow : public QWidget {
    Q_OBJECT
public:
    explicit UsageRow(const UsageRowModel& model, QWidget* parent = nullptr);

    const UsageRowModel& model() const { return view_; }
    // The name as drawn in the current width.
    QString shownName() const;
    // The bar's track and its filled part, in the row's coordinates.
    QRectF trackRect() const;
    QRectF barRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry {
        QRectF name, value, track, detail;
        qreal baseline;
    };
    Geometry geometry() const;
    qreal contentHeight() const;

    UsageRowModel view_;
    AppIconView* icon_;
};
