#pragma once
// A small round icon button of a list row: the symbol centred on a faint 20-point disc, the
// label as help text and accessible name. Only the disc takes clicks.

#include <QAbstractButton>

class RowActionButton : public QAbstractButton {
    Q_OBJECT
public:
    RowActionButton(const QString& symbol, const QString& label, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;

    static constexpr int side = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString symbol_;
};
