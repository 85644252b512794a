#pragma once
// A paint device that draws everything a widget tree paints except its texts, and writes each
// text down instead: its words, its font, the colour it was drawn in, where it lies and which
// widget drew it. What is left in the image is the plate under each text as a person sees it
// (the window, every card, table, tint and fill beneath it, the drawing widget's own plate
// included), and the colours are the ones the widgets paint with at that moment, so a new label,
// a custom-painted text or a new plate is measured without anyone listing it.
//
// The drawing itself is handed to Qt's raster painter on an image, so the plates come out as
// in the gallery's pictures.

#include <memory>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;
class TextlessEngine;

class TextlessCanvas : public QPaintDevice {
public:
    struct Text {
        QString text;
        QFont font;
        QColor ink;               // the pen, the painter's opacity folded into its alpha
        QRectF box;               // the line from its top to its bottom, in the canvas's pixels
        QRectF visible;           // the part of the box inside the clip in force and the canvas
        QPointer<QWidget> widget; // the widget whose painting drew it
        QString painter;          // that widget's class
    };

    // A canvas of `size` pixels (one a point) filled with `background`.
    explicit TextlessCanvas(QSize size, QColor background = Qt::transparent);
    ~TextlessCanvas() override;
    TextlessCanvas(const TextlessCanvas&) = delete;
    TextlessCanvas& operator=(const TextlessCanvas&) = delete;

    // Draws `widget` and its children at the canvas's origin, its texts written down.
    void render(QWidget* widget);

    const QImage& image() const { return image_; }
    const std::vector<Text>& texts() const { return texts_; }

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class TextlessEngine;

    QImage image_;
    std::vector<Text> texts_;
    std::unique_ptr<TextlessEngine> engine_;
    QPointer<QWidget> painting_;
};
