#pragma once
// An app's own icon in a square, or a neutral tile with the "terminal" symbol when there is no
// icon, and on a command-line program that lives inside an app the command-line badge hanging
// off the bottom-right corner.
//
// The icon comes from the app-identity service when the view is made (the service remembers
// what it found and what it did not); painting never searches for it. The badge hangs outside the
// square, so the widget reserves that overhang on its right and bottom.

#include "ui/panel/model/ProcessIconModel.h"

#include <QImage>
#include <QWidget>

class Theme;

class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(std::optional<QString> bundleID, bool cli, qreal size, QWidget* parent = nullptr);

    ProcessIconModel model() const;
    // The app's icon; none without a bundle identifier or when the app is not found.
    static std::optional<QImage> icon(const std::optional<QString>& bundleID);

    QSize sizeHint() const override;

    // The fill of the neutral tile: the primary colour at opacity 0.08.
    static QColor placeholder(const Theme& theme);
    // How far the badge reaches past the square's right and bottom edges.
    static QSizeF badgeOverhang(qreal size);
    // Draws into the square `square` with the icon that was found (a null image for none); the
    // badge may reach past it.
    static void paint(QPainter& painter, const QRectF& square, const ProcessIconModel& model,
                      const QImage& icon, const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> bundleID_;
    bool cli_;
    qreal size_;
    std::optional<QImage> icon_;
};
