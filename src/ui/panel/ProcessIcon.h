#pragma once
// The picture at the start of a process row: the tool's logo tile when the process is a
// known tool, else the app's icon (or the neutral tile) with the command-line badge where it
// applies.

#include "ui/panel/model/ProcessIconModel.h"

#include <QImage>
#include <QWidget>

class Theme;
class ToolLogoCache;

class ProcessIcon : public QWidget {
    Q_OBJECT
public:
    ProcessIcon(std::optional<QString> tool, std::optional<QString> name,
                std::optional<QString> bundleID, bool cli, qreal size, QWidget* parent = nullptr);

    // The app's icon was looked up when the view was made (and only for a picture that shows
    // it), never while painting.
    ProcessIconModel model() const;

    QSize sizeHint() const override;

    static void paint(QPainter& painter, const QRectF& square, const ProcessIconModel& model,
                      const QImage& appIcon, const Theme& theme, ToolLogoCache& cache);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> tool_, name_, bundleID_;
    bool cli_;
    qreal size_;
    std::optional<QImage> appIcon_;
};
