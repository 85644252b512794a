#pragma once
// The small indeterminate progress indicator: a ring of spokes that turns while it is on screen.

#include <QWidget>

class QTimer;

class PanelSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PanelSpinner(qreal side, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal side_;
    int step_ = 0;
    QTimer* timer_;
};
