// Every control drawn on a plate of colour, in every state of the gallery, light and dark: its
// label reads at 4.5:1 or better on its plate as a person sees it, laid over whatever the
// control sits on (a card, a table). The colours are the ones the control paints with, asked of
// the control itself, and the backdrop is drawn from the widgets under it; a fault names the
// state, the scheme, the control and the ratio.

#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/SegmentedControl.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QSet>

namespace {

// What a person calls the control: its label.
QString labelOf(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (const auto* segments = qobject_cast<const SegmentedControl*>(control))
        return segments->segments().value(segments->selected());
    return control->objectName();
}

} // namespace

TEST(FilledButtons, EveryLabelReadsOnItsPlateInEveryStateAndScheme) {
    GalleryRig rig;
    StateGallery::registerStandardViews();
    int checked = 0;
    QSet<QString> labels;
    rig.eachPictureInBothSchemes([&](const std::string& id, QWidget* view, bool dark) {
        for (QWidget* w : view->findChildren<QWidget*>()) {
            const auto* filled = dynamic_cast<const FilledButton*>(w);
            if (!filled || !w->isVisibleTo(view)) continue;
            // A part of a tree may be drawn in a scheme of its own (a badge).
            const Scheme scheme = Theme::of(w).scheme();
            const auto face = filled->filledFace(scheme);
            if (!face) continue;
            ++checked;
            labels.insert(labelOf(w));
            const QColor backdrop = FilledButton::backdropOf(w);
            const double ratio = FilledButton::contrast(*face, backdrop);
            EXPECT_GE(ratio, FilledButton::minimumContrast)
                << id << (dark ? " (dark)" : " (light)") << ": " << w->metaObject()->className()
                << " \"" << labelOf(w).toStdString() << "\" "
                << face->label.name(QColor::HexArgb).toStdString() << " on "
                << face->fill.name(QColor::HexArgb).toStdString() << " over "
                << backdrop.name().toStdString() << " reads at " << ratio << ":1";
        }
    });
    // The controls whose labels were once hard to read are among those checked.
    EXPECT_GT(checked, 0);
    for (const char* label : {"Stop", "Get Started", "Open", "While agents run"})
        EXPECT_TRUE(labels.contains(QLatin1String(label))) << label;
}
