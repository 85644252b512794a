#pragma once
// A widget drawn into an image at a chosen device pixel ratio (2 for the pictures the tests
// and the debug switches write), without showing it on a screen: what QWidget::grab() gives on
// a screen of that ratio.

#include <QImage>

class QWidget;

namespace WidgetImage {

// Lays the widget out at its current size (its size hint when it has none yet) and draws it
// with its children and its window background.
QImage render(QWidget* widget, qreal scale = 2);

} // namespace WidgetImage
