// Every state of the gallery read as a person would: each state's views are built as the gallery
// builds them, and every widget that shows text is checked for a cut text and for its face.
// A wrapped text gets the height its lines need at its width; a one-line text that does not
// fit is cut only where its view asks for a cut; every text is drawn in the views' face, or in
// the monospaced face inside the rows that ask for it.

#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/PushButton.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {

// Views whose texts are set in the monospaced face: folders, branches, commands and JSON.
const QSet<QString> kMonospacedViews = {
    "PanelAppRow",        "PanelServerRow",   "PanelServiceRow",   "PanelHeatHeader",
    "ServerTableRowView", "AppsTableRowView", "AnalyticsLogSheet",
};
// Single texts set in the monospaced face by name.
const QSet<QString> kMonospacedNames = {"watchStatusLine"};

bool monospacedAllowed(const QWidget* w) {
    if (kMonospacedNames.contains(w->objectName())) return true;
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (kMonospacedViews.contains(QString::fromLatin1(p->metaObject()->className())))
            return true;
    return false;
}

struct Text {
    QString text;
    QString fault; // empty when whole
};

Text check(QWidget* w) {
    const auto cut = [](const QString& why) { return why; };
    if (auto* l = qobject_cast<PanelLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        if (l->hasHeightForWidth()) {
            if (l->height() < l->heightForWidth(l->width()))
                return {l->text(), cut(QStringLiteral("wrapped text shorter than its lines"))};
        } else {
            if (l->height() < QFontMetrics(l->font()).height())
                return {l->text(), cut(QStringLiteral("line lower than its text"))};
            const qreal need = QFontMetricsF(l->font()).horizontalAdvance(l->text());
            if (need > l->contentsRect().width() + 0.5 && !l->property("elidesByDesign").toBool())
                return {l->text(), cut(QStringLiteral("cut where its view does not cut"))};
        }
        return {l->text(), {}};
    }
    if (auto* p = qobject_cast<PanelParagraph*>(w)) {
        if (p->text().isEmpty()) return {};
        if (p->height() < p->heightForWidth(p->width()))
            return {p->text(), cut(QStringLiteral("paragraph shorter than its lines"))};
        return {p->text(), {}};
    }
    if (auto* q = qobject_cast<QLabel*>(w)) {
        if (q->text().isEmpty()) return {};
        if (q->wordWrap() && q->height() < q->heightForWidth(q->width()))
            return {q->text(), cut(QStringLiteral("wrapped label shorter than its lines"))};
        if (!q->wordWrap() && q->minimumSizeHint().width() > q->width())
            return {q->text(), cut(QStringLiteral("label narrower than its text"))};
        return {q->text(), {}};
    }
    // Standard push buttons draw their text with their font; custom-drawn buttons are made of
    // labels, checked above.
    if (auto* b = qobject_cast<QPushButton*>(w);
        b && b->metaObject() == &QPushButton::staticMetaObject) {
        if (b->text().isEmpty()) return {};
        const qreal need = QFontMetricsF(b->font()).horizontalAdvance(b->text());
        if (need > b->width())
            return {b->text(), cut(QStringLiteral("button narrower than its text"))};
        return {b->text(), {}};
    }
    // The program's own push buttons draw their label between their paddings.
    if (auto* b = qobject_cast<PushButton*>(w)) {
        if (b->text().isEmpty()) return {};
        if (b->sizeHint().width() > b->width())
            return {b->text(), cut(QStringLiteral("push button narrower than its label"))};
        return {b->text(), {}};
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) return {e->placeholderText(), {}};
    return {};
}

} // namespace

TEST(GalleryText, EveryStateShowsItsTextsWholeInTheirFace) {
    GalleryRig rig;
    StateGallery::registerStandardViews();
    const QString face = PanelFont::family();
    const QString mono = PanelFont::monospacedFamily();
    for (const GalleryState& state : StateGallery::states()) {
        const std::string id = (state.group + u'/' + state.state).toStdString();
        SCOPED_TRACE(id);
        state.apply(*rig.model);
        const std::unique_ptr<QWidget> view = state.view(*rig.model);
        ASSERT_NE(view, nullptr);
        // Laid out exactly as for its picture.
        ASSERT_TRUE(StateGallery::png(view.get(), false));
        int texts = 0;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(view.get())) continue;
            const Text t = check(w);
            if (t.text.isEmpty()) continue;
            ++texts;
            const std::string what =
                std::string(w->metaObject()->className()) + " \"" + t.text.toStdString() + "\"";
            EXPECT_TRUE(t.fault.isEmpty()) << what << ": " << t.fault.toStdString() << " ("
                                           << w->width() << "x" << w->height() << ")";
            const QString family = QFontInfo(w->font()).family();
            if (family == mono)
                EXPECT_TRUE(monospacedAllowed(w)) << what << " is monospaced";
            else
                EXPECT_EQ(family, face) << what;
        }
        EXPECT_GT(texts, 0);
    }
}
