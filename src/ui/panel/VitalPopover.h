#pragma once
// A popover of the vitals strip: a frameless pop-up window that holds one view, placed above
// the control it belongs to (below when there is no room above, and moved up over the control
// when there is room on neither side), closed by a click outside it or by Escape. On a screen
// shorter than its view it is as tall as the screen and the view scrolls. It tells when it
// closes, whoever closed it, and is deleted then.

#include <QPointer>
#include <QWidget>

class QScrollArea;

class VitalPopover : public QWidget {
    Q_OBJECT
public:
    // Takes `content` (the popover's scroll area becomes its parent).
    explicit VitalPopover(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Shows the popover next to `anchor`.
    void popUp(QWidget* anchor);

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The content's own size and the popover's border.
    QSize wantedSize() const;
    // Sizes and places the popover for its content's size now.
    void fit();

    QWidget* content_;
    QScrollArea* scroll_;
    QPointer<QWidget> anchor_;
};
