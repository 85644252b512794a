#pragma once
// A row of segments of which one is selected, each as wide as its label plus an equal share of
// the room left over. Like the switch it shows what it is told: picking a segment asks for it
// (`picked`), and the selection moves when it is set. The selected segment is a plate of its
// own, lit over the control's track, with its label drawn on it.

#include "ui/panel/FilledButton.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class SegmentedControl : public QWidget, public FilledButton {
    Q_OBJECT
public:
    // `label` is not drawn; it names the control for accessibility.
    SegmentedControl(const QString& label, const QStringList& segments, QWidget* parent = nullptr);

    QStringList segments() const { return segments_; }
    int selected() const { return selected_; }
    void setSelected(int index);

    // Where a segment lies in the control at its current size.
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The selected segment's plate (its pill over the track, as one colour) and its label.
    std::optional<Face> filledFace(Scheme scheme) const override;

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<qreal> naturalWidths() const;

    QStringList segments_;
    int selected_ = -1;
};
