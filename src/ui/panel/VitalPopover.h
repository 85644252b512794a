#pragma once
// A popover of the vitals strip: a frameless pop-up window that holds one view, placed above
// the control it belongs to (below when there is no room above), closed by a click outside it
// or by Escape. It tells when it closes, whoever closed it, and is deleted then.

#include <QPointer>
#include <QWidget>

class VitalPopover : public QWidget {
    Q_OBJECT
public:
    // Takes `content` (the popover becomes its parent).
    explicit VitalPopover(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Shows the popover next to `anchor`.
    void popUp(QWidget* anchor);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* content_;
};
