#pragma once
// A small popup window that holds one explanation's content next to the control that opened
// it, on the side the caller names. It closes when the person clicks elsewhere (or presses
// Escape), and its content goes with it.

#include <QWidget>

class PanelExplain;

class ExplainPopover : public QWidget {
    Q_OBJECT
public:
    // Takes `content` over. Not shown yet.
    explicit ExplainPopover(PanelExplain* content, QWidget* parent = nullptr);

    PanelExplain* content() const { return content_; }

    // Shows the popover beside `anchor`: on its trailing side for Qt::RightEdge, its leading
    // side for Qt::LeftEdge, below it for Qt::BottomEdge and above it for Qt::TopEdge, kept on
    // the anchor's screen: on the other side when there is no room on that one.
    void showBeside(const QWidget* anchor, Qt::Edge edge);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelExplain* content_;
};
