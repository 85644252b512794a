#pragma once
// A block of the panel that takes no room at all while it has nothing to show: inside a layout
// it is hidden then, so the layout gives it no spacing either. A block on its own (not placed
// yet) is never shown or hidden as a window by this.

#include <QWidget>

class PanelCollapsible : public QWidget {
    Q_OBJECT
public:
    explicit PanelCollapsible(QWidget* parent = nullptr);

    bool isEmpty() const { return empty_; }

protected:
    void setEmpty(bool empty);
    bool event(QEvent* event) override;

private:
    void apply();

    bool empty_ = true;
};
