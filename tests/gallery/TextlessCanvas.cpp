/*
 * Lets TextlessCanvas record a widget tree's texts while drawing everything else. The canvas hands
 * out one TextlessEngine. Each painter a widget opens during `render` begins on that engine, and
 * the engine opens its own raster QPainter on the canvas's image. Each shape, pixmap and image is
 * replayed on that painter, while each text item becomes a Text record in the canvas's `texts_`.
 * The clip for each drawing is rebuilt from the widget's system clip and its own clip. The drawing
 * widget is known from PaintWatch, which `render` installs for the length of the drawing.
 */
#include "TextlessCanvas.h"

#include <optional>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextItem>
#include <QWidget>

// Declares every feature, so that the widgets' painters hand everything over as it is (no
// emulation), and forwards each drawing to a raster painter on the canvas's image with the
// state the widget's painter had: pen, brush, transform, opacity, composition and clip.

class TextlessEngine : public QPaintEngine {
public:
    // The canvas owns this engine through `engine_`, so `canvas_` stays valid for the engine's
    // whole life.
    explicit TextlessEngine(TextlessCanvas* canvas) : QPaintEngine(AllFeatures), canvas_(canvas) {}

    bool begin(QPaintDevice*) override {
        // Each widget painter that begins opens the raster painter afresh. Clearing both clips
        // makes the first drawing set its clip anew, so it is not compared with a clip left by the
        // previous painter.
        painter_.begin(&canvas_->image_);
        userClip_.reset();
        applied_.reset();
        return true;
    }
    bool end() override {
        painter_.end();
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        // The transform is copied as it is. Clips are kept apart in canvas pixels: `clipBy` maps
        // them itself and `prepare` sets them under an identity transform.
        if (f & DirtyTransform) painter_.setTransform(s.transform());
        if (f & DirtyPen) painter_.setPen(s.pen());
        if (f & DirtyBrush) painter_.setBrush(s.brush());
        if (f & DirtyBrushOrigin) painter_.setBrushOrigin(s.brushOrigin());
        if (f & DirtyBackground) painter_.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode) painter_.setBackgroundMode(s.backgroundMode());
        if (f & DirtyHints) {
            // Every hint not in the new set is switched off before the new set is switched on. The
            // raster painter then holds exactly the widget painter's hints, not those hints added
            // to earlier ones.
            painter_.setRenderHints(~s.renderHints(), false);
            painter_.setRenderHints(s.renderHints(), true);
        }
        if (f & DirtyCompositionMode) painter_.setCompositionMode(s.compositionMode());
        if (f & DirtyOpacity) painter_.setOpacity(s.opacity());
        if (f & DirtyClipRegion) {
            // A region clip is turned into a path so both kinds of clip go through `clipBy`. It is
            // mapped by the transform in force when the clip was set.
            QPainterPath path;
            path.addRegion(s.clipRegion());
            clipBy(path, s.transform(), s.clipOperation());
        }
        if (f & DirtyClipPath) clipBy(s.clipPath(), s.transform(), s.clipOperation());
        // This only records whether clipping is on; `prepare` reads it at the next drawing.
        if (f & DirtyClipEnabled) clipEnabled_ = s.isClipEnabled();
    }

    void drawPath(const QPainterPath& path) override {
        prepare();
        painter_.drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        prepare();
        switch (mode) {
        case OddEvenMode:
            painter_.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            painter_.drawPolygon(points, count, Qt::WindingFill);
            break;
        case ConvexMode:
            painter_.drawConvexPolygon(points, count);
            break;
        case PolylineMode:
            painter_.drawPolyline(points, count);
            break;
        }
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        // Integer points are widened so all four modes go through the QPointF overload; `count`
        // equals the polygon's size.
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << QPointF(points[i]);
        drawPolygon(polygon.constData(), count, mode);
    }
    void drawRects(const QRectF* rects, int count) override {
        prepare();
        painter_.drawRects(rects, count);
    }
    void drawRects(const QRect* rects, int count) override {
        prepare();
        painter_.drawRects(rects, count);
    }
    void drawLines(const QLineF* lines, int count) override {
        prepare();
        painter_.drawLines(lines, count);
    }
    void drawLines(const QLine* lines, int count) override {
        prepare();
        painter_.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& r) override {
        prepare();
        painter_.drawEllipse(r);
    }
    void drawPoints(const QPointF* points, int count) override {
        prepare();
        painter_.drawPoints(points, count);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        prepare();
        painter_.drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override {
        prepare();
        painter_.drawTiledPixmap(r, pm, s);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override {
        prepare();
        painter_.drawImage(r, image, sr, flags);
    }

    // The one call that does not reach the image.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        // `painter()` is the widget's painter that called this engine, so its pen and opacity are
        // the ones the text would have been drawn with.
        QPainter* source = painter();
        TextlessCanvas::Text text;
        text.text = item.text();
        text.font = item.font();
        text.ink = source->pen().color();
        // For example, a pen alpha of 1.0 under opacity 0.5 gives an ink alpha of 0.5.
        text.ink.setAlphaF(float(text.ink.alphaF() * source->opacity()));
        // The box runs from the baseline up by the ascent and down by the descent. With p = (10,
        // 20), ascent 12, descent 4, width 30 and an identity transform, the box is (10, 8, 30,
        // 16).
        text.box = painter_.transform().mapRect(
            QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        // `prepare` leaves `applied_` holding the clip in force. The visible part is cut by that
        // clip's bounding rectangle, so a clip that is not a rectangle counts as its bounding box.
        prepare();
        text.visible = text.box & applied_->boundingRect() & QRectF(canvas_->image_.rect());
        text.widget = canvas_->painting_;
        // If no paint event has been seen, `widget` is null and `painter` stays empty.
        if (text.widget) text.painter = QString::fromLatin1(text.widget->metaObject()->className());
        canvas_->texts_.push_back(text);
    }

private:
    // A clip of the painting widget's painter, kept in the canvas's pixels as its painter
    // would keep it.
    void clipBy(const QPainterPath& path, const QTransform& transform, Qt::ClipOperation op) {
        // Mapping at once fixes the path in canvas pixels, so later transform changes do not move
        // it.
        const QPainterPath mapped = transform.map(path);
        switch (op) {
        case Qt::NoClip:
            userClip_.reset();
            clipEnabled_ = false;
            return;
        case Qt::ReplaceClip:
            userClip_ = mapped;
            break;
        case Qt::IntersectClip:
            // An intersection with no earlier clip takes the new path whole.
            userClip_ = userClip_ ? userClip_->intersected(mapped) : mapped;
            break;
        }
        clipEnabled_ = true;
    }

    // Before each drawing: the clip in force is the part of the canvas the painting widget may
    // reach (it changes as each widget takes its turn on the one shared painter), narrowed by
    // the widget's own clip.
    void prepare() {
        QPainterPath clip;
        // The system clip is the part of the canvas Qt gives the widget now painting. When it is
        // empty, the whole image is used.
        const QRegion reach = systemClip();
        if (!reach.isEmpty())
            clip.addRegion(reach);
        else
            clip.addRect(QRectF(canvas_->image_.rect()));
        if (clipEnabled_ && userClip_) clip = clip.intersected(*userClip_);
        // Setting the same clip again is skipped, since `prepare` runs before every drawing.
        if (applied_ && *applied_ == clip) return;
        applied_ = clip;
        const QTransform transform = painter_.transform();
        // The clip is in canvas pixels, so the transform is taken off while it is set and put back
        // afterwards. Otherwise the clip would be mapped through the widget's transform a second
        // time.
        painter_.resetTransform();
        painter_.setClipPath(clip);
        painter_.setTransform(transform);
    }

    TextlessCanvas* canvas_;
    QPainter painter_;
    // Empty when the widget has set no clip of its own.
    std::optional<QPainterPath> userClip_;
    bool clipEnabled_ = false;
    // Empty from `begin` until the first drawing.
    std::optional<QPainterPath> applied_;
};

namespace {

// Notes which widget is painting: its paint event comes just before what it draws.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QPointer<QWidget>* painting) : painting_(painting) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            *painting_ = static_cast<QWidget*>(watched);
        // Returning false lets the paint event still reach the widget.
        return false;
    }

private:
    // Points at the canvas's `painting_`; the watch lives only for the length of `render`.
    QPointer<QWidget>* painting_;
};

} // namespace

TextlessCanvas::TextlessCanvas(QSize size, QColor background)
    : image_(size, QImage::Format_ARGB32_Premultiplied),
      engine_(std::make_unique<TextlessEngine>(this)) {
    // Premultiplied ARGB32 is 32 bits a pixel, the depth `metric` reports.
    image_.fill(background);
}

TextlessCanvas::~TextlessCanvas() = default;

void TextlessCanvas::render(QWidget* widget) {
    PaintWatch watch(&painting_);
    // The filter is installed on the application so the paint events of every child are seen, not
    // only those of `widget`.
    QCoreApplication::instance()->installEventFilter(&watch);
    // Only DrawChildren is passed, so no window background is drawn first; only what the widgets
    // paint lands on the canvas's fill.
    widget->render(this, QPoint(), QRegion(), QWidget::DrawChildren);
    QCoreApplication::instance()->removeEventFilter(&watch);
    // Cleared so texts drawn after this render are not tied to the last widget.
    painting_ = nullptr;
}

QPaintEngine* TextlessCanvas::paintEngine() const {
    return engine_.get();
}

int TextlessCanvas::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return image_.width();
    case PdmHeight:
        return image_.height();
    case PdmWidthMM:
        return image_.widthMM();
    case PdmHeightMM:
        return image_.heightMM();
    case PdmNumColors:
        return 0;
    case PdmDepth:
        return 32;
    case PdmDpiX:
        return image_.logicalDpiX();
    case PdmDpiY:
        return image_.logicalDpiY();
    case PdmPhysicalDpiX:
        return image_.physicalDpiX();
    case PdmPhysicalDpiY:
        return image_.physicalDpiY();
    case PdmDevicePixelRatio:
        // One pixel a point; the scaled ratio below is that ratio of 1 times the scale factor.
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    // Any metric not listed gives 0.
    return 0;
}
