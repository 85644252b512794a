// Every button drawn on a plate of colour, in every state of the gallery, light and dark: its
// label reads on its plate at 4.5:1 or better. The colours are the ones the button paints with,
// asked of the button itself; a fault names the state, the scheme, the button and the ratio.

#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "ui/panel/FilledButton.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QSet>

TEST(FilledButtons, EveryLabelReadsOnItsPlateInEveryStateAndScheme) {
    GalleryRig rig;
    StateGallery::registerStandardViews();
    int checked = 0;
    QSet<QString> labels;
    for (const GalleryState& state : StateGallery::states()) {
        const QString id = state.group + u'/' + state.state;
        state.apply(*rig.model);
        const std::unique_ptr<QWidget> view = state.view(*rig.model);
        ASSERT_NE(view, nullptr) << id.toStdString();
        for (bool dark : {false, true}) {
            // Laid out and themed exactly as for its picture.
            ASSERT_TRUE(StateGallery::png(view.get(), dark)) << id.toStdString();
            for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
                const auto* filled = dynamic_cast<const FilledButton*>(b);
                if (!filled || !b->isVisibleTo(view.get())) continue;
                // A part of a tree may be drawn in a scheme of its own (a badge).
                const Scheme scheme = Theme::of(b).scheme();
                const auto face = filled->filledFace(scheme);
                if (!face) continue;
                ++checked;
                labels.insert(b->text());
                const double ratio = FilledButton::contrast(*face, scheme);
                EXPECT_GE(ratio, 4.5)
                    << id.toStdString() << (dark ? " (dark)" : " (light)") << ": \""
                    << b->text().toStdString() << "\" " << face->label.name().toStdString()
                    << " on " << face->fill.name(QColor::HexArgb).toStdString() << " reads at "
                    << ratio << ":1";
            }
        }
    }
    // The buttons whose labels were once hard to read are among those checked.
    EXPECT_GT(checked, 0);
    for (const char* label : {"Stop", "Get Started"})
        EXPECT_TRUE(labels.contains(QLatin1String(label))) << label;
}
