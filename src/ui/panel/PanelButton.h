#pragma once
// A push button in the small control size: a short label on a plate that reads in both schemes.

#include <QAbstractButton>

class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
