#pragma once
// The thin separator line between rows of a card, starting `inset` points from the leading
// edge (so that it runs under a row's texts, not under its icon) and reaching the trailing edge.

#include <QWidget>

class PanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit PanelDivider(qreal inset, QWidget* parent = nullptr);

    qreal inset() const { return inset_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal inset_;
};
