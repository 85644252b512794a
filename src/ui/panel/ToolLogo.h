#pragma once
// A developer tool's logo on a faint rounded tile: a monogram for the kinds kept neutral, the
// brand's image (tinted, unless it keeps its own colours) when it can be had, else a symbol.

#include "ui/panel/model/ToolLogoMark.h"

#include <QWidget>

class Theme;
class ToolLogoCache;

class ToolLogo : public QWidget {
    Q_OBJECT
public:
    ToolLogo(const QString& kind, qreal size, QWidget* parent = nullptr);

    void setKind(const QString& kind);
    QString kind() const { return kind_; }

    QSize sizeHint() const override;

    // The tile's corner radius at a size.
    static qreal cornerRadius(qreal size) { return 0.24 * size; }
    // The mark a kind gets now, from the shared cache.
    static ToolLogoMark mark(const QString& kind, ToolLogoCache& cache);
    // Draws the tile in the square `tile`.
    static void paint(QPainter& painter, const QRectF& tile, const QString& kind,
                      const Theme& theme, ToolLogoCache& cache);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString kind_;
    qreal size_;
};
