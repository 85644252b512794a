/*
 * Chooses, for each process, between a tool logo and an app icon, using ProcessIconModel::logoFor
 * on the stored name fields. The app icon is fetched once, in the constructor, and only when no
 * logo applies; model() reports whether it was found. paintEvent and the static paint both hand
 * off to ToolLogo or AppIconView.
 */
#include "ui/panel/ProcessIcon.h"

#include "ui/panel/AppIconView.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogo.h"
#include "ui/panel/ToolLogoCache.h"

#include <cmath>
#include <QPainter>

ProcessIcon::ProcessIcon(std::optional<QString> tool, std::optional<QString> name,
                         std::optional<QString> bundleID, bool cli, qreal size, QWidget* parent)
    : QWidget(parent), tool_(std::move(tool)), name_(std::move(name)),
      bundleID_(std::move(bundleID)), cli_(cli), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The icon is looked up only for a picture that shows it.
    if (!ProcessIconModel::logoFor(tool_, name_, bundleID_, cli_))
        appIcon_ = AppIconView::icon(bundleID_);
}

ProcessIconModel ProcessIcon::model() const {
    if (ProcessIconModel::logoFor(tool_, name_, bundleID_, cli_))
        return ProcessIconModel::make(tool_, name_, bundleID_, cli_, false);
    // appIcon_ holds a value only when the lookup returned one, and that decides whether the model
    // asks for the placeholder.
    return ProcessIconModel::appIcon(bundleID_, cli_, appIcon_.has_value());
}

QSize ProcessIcon::sizeHint() const {
    // The same footprint for every picture, so rows line up whichever they show.
    const QSizeF over = AppIconView::badgeOverhang(size_);
    return {int(std::ceil(size_ + over.width())), int(std::ceil(size_ + over.height()))};
}

void ProcessIcon::paint(QPainter& painter, const QRectF& square, const ProcessIconModel& model,
                        const QImage& appIcon, const Theme& theme, ToolLogoCache& cache) {
    // The static form paints from a model, image and cache the caller already has, without needing
    // a ProcessIcon widget.
    if (model.picture == ProcessIconModel::Picture::toolLogo)
        ToolLogo::paint(painter, square, model.logoKind, theme, cache);
    else
        AppIconView::paint(painter, square, model, appIcon, theme);
}

void ProcessIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF square(0, 0, size_, size_);
    // The logo check is made again here instead of going through model(), and the logo is drawn
    // with the shared cache.
    if (auto kind = ProcessIconModel::logoFor(tool_, name_, bundleID_, cli_)) {
        ToolLogo::paint(p, square, *kind, Theme::of(this), ToolLogoCache::shared());
        return;
    }
    // A missing icon is painted with a null QImage.
    AppIconView::paint(p, square, model(), appIcon_.value_or(QImage()), Theme::of(this));
}
