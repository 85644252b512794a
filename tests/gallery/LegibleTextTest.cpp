// Every text of every gallery state, light and dark, reads at 4.5:1 or better on the plate a
// person sees under it (3:1 for large text). Nothing is listed by hand: each state is drawn on
// a canvas that keeps the texts out of the picture and writes down each one with the colour its
// widget painted it in, so the plate under a text is everything drawn beneath it (window, cards,
// tables, tints, the widget's own plate). A fault names the state, the scheme, the text, its
// colours and the ratio.

#include "gallery/GalleryCard.h"
#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "TextlessCanvas.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/Theme.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Large text (18 points, or 14 points bold) may stop at 3:1.
constexpr double kLargeTextContrast = 3.0;

bool isLarge(const QFont& font) {
    const int px = QFontInfo(font).pixelSize();
    return px >= 18 || (px >= 14 && font.weight() >= QFont::Bold);
}

// A tool's initial on its logo tile stands in for the tool's logo: a picture, hidden from
// assistive tools, held to the 3:1 of a picture's marks rather than to the 4.5:1 of text.
bool isLogoLetter(const TextlessCanvas::Text& t) {
    if (t.text.size() != 1 || !t.widget) return false;
    if (t.painter == "ToolLogo" || t.painter == "ProcessIcon") return true;
    return t.widget->objectName() == QLatin1String("jobGlyph");
}

// A control that is switched off is out of reach and is not held to the measure.
bool isDisabled(const TextlessCanvas::Text& t) {
    return t.widget && !t.widget->isEnabled();
}

struct Measure {
    double ratio;
    QColor plate;
};

// The worst reading of the text across its line: the plate is sampled at five points along the
// middle of what shows of it, each laid over the window where nothing was drawn.
Measure read(const TextlessCanvas::Text& t, const QImage& image, const QColor& window) {
    Measure worst{1e9, {}};
    const qreal y = t.visible.center().y();
    for (int i = 0; i < 5; ++i) {
        const qreal x = t.visible.left() + t.visible.width() * (i + 0.5) / 5;
        const QPoint at(std::clamp(int(x), 0, image.width() - 1),
                        std::clamp(int(y), 0, image.height() - 1));
        const QColor plate = FilledButton::over(image.pixelColor(at), window);
        const double ratio = Theme::contrast(FilledButton::over(t.ink, plate), plate);
        if (ratio < worst.ratio) worst = {ratio, plate};
    }
    return worst;
}

// The state's view without its card frame, drawn as its picture draws it: on the window colour
// unless the view brings its own.
std::unique_ptr<TextlessCanvas> canvasOf(QWidget* view) {
    auto* card = dynamic_cast<GalleryCard*>(view);
    QWidget* content = card ? card->content() : view;
    const QColor ground = !card || card->hasBackground() ? Theme::of(content).windowBackground()
                                                         : QColor(Qt::transparent);
    auto canvas = std::make_unique<TextlessCanvas>(content->size(), ground);
    canvas->render(content);
    return canvas;
}

} // namespace

TEST(LegibleText, TheCanvasDrawsEverythingButTheTextsAndNamesWhoDrewThem) {
    // A window-coloured page holding a tinted card with a label on it, a widget that paints its
    // own plate and word, and a scroll area whose second label lies beyond what it shows.
    class Painted : public QWidget {
    public:
        QSize sizeHint() const override { return {80, 24}; }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), QColor(40, 90, 160));
            p.setPen(QColor(255, 255, 255, 200));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Painted"));
        }
    };
    class Card : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), QColor(0, 0, 0, 40));
        }
    };
    // Paints the whole of itself, most of which its scroll area keeps out of sight.
    class Tall : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), QColor(200, 230, 200));
        }
    };
    QWidget page;
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(QColor(240, 240, 240)));
    auto* layout = new QVBoxLayout(&page);
    auto* card = new Card;
    auto* onCard = new QLabel(QStringLiteral("On the card"), card);
    QPalette ink = onCard->palette();
    ink.setColor(QPalette::WindowText, QColor(120, 20, 20));
    onCard->setPalette(ink);
    (new QHBoxLayout(card))->addWidget(onCard);
    layout->addWidget(card);
    auto* painted = new Painted;
    layout->addWidget(painted);
    auto* scroll = new QScrollArea;
    auto* long_ = new Tall;
    auto* column = new QVBoxLayout(long_);
    column->addWidget(new QLabel(QStringLiteral("Shown")));
    column->addSpacing(400);
    column->addWidget(new QLabel(QStringLiteral("Scrolled away")));
    scroll->setWidget(long_);
    scroll->setFixedHeight(60);
    layout->addWidget(scroll);
    page.resize(240, 200);
    page.ensurePolished();
    layout->activate();

    TextlessCanvas canvas(page.size());
    canvas.render(&page);
    QImage qt(page.size(), QImage::Format_ARGB32_Premultiplied);
    qt.fill(Qt::transparent);
    page.render(&qt, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);

    QHash<QString, TextlessCanvas::Text> byText;
    for (const auto& t : canvas.texts())
        byText.insert(t.text, t);
    ASSERT_TRUE(byText.contains("On the card"));
    ASSERT_TRUE(byText.contains("Painted"));
    EXPECT_EQ(byText["On the card"].widget, onCard);
    EXPECT_EQ(byText["On the card"].ink, QColor(120, 20, 20));
    EXPECT_EQ(byText["Painted"].widget, painted);
    EXPECT_EQ(byText["Painted"].ink.alpha(), 200);
    EXPECT_TRUE(byText["Painted"].box.intersects(QRectF(painted->geometry())));
    // Beyond the scroll area's view: drawn, if at all, where nobody sees it.
    EXPECT_TRUE(!byText.contains("Scrolled away") || byText["Scrolled away"].visible.isEmpty());
    EXPECT_FALSE(byText["Shown"].visible.isEmpty());

    // Away from the texts the canvas is Qt's own picture, pixel for pixel (the card's tint, the
    // painted plate, the scroll area's frame, nothing of the tall content beyond its view);
    // under a text only the plate is left.
    QRegion texts;
    for (const auto& t : canvas.texts())
        texts += t.box.toAlignedRect().adjusted(-1, -1, 1, 1);
    int differ = 0;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            if (!texts.contains(QPoint(x, y)) && qt.pixel(x, y) != canvas.image().pixel(x, y))
                ++differ;
    EXPECT_LE(differ, 8) << "pixels that differ from Qt's picture away from the texts";
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    const QColor cardPlate =
        canvas.image().pixelColor(byText["On the card"].visible.center().toPoint());
    EXPECT_TRUE(near(cardPlate, FilledButton::over(QColor(0, 0, 0, 40), QColor(240, 240, 240))))
        << cardPlate.name().toStdString();
    EXPECT_EQ(canvas.image().pixelColor(byText["Painted"].visible.center().toPoint()),
              QColor(40, 90, 160));
}

TEST(LegibleText, EveryTextReadsOnItsPlateInEveryStateAndScheme) {
    GalleryRig rig;
    StateGallery::registerStandardViews();
    int checked = 0;
    QSet<QString> seen;
    rig.eachPictureInBothSchemes([&](const std::string& id, QWidget* view, bool dark) {
        const QColor window = Theme(dark ? Scheme::dark : Scheme::light).windowBackground();
        const std::unique_ptr<TextlessCanvas> canvas = canvasOf(view);
        for (const TextlessCanvas::Text& t : canvas->texts()) {
            if (t.visible.isEmpty() || t.text.trimmed().isEmpty() || isDisabled(t)) continue;
            ++checked;
            seen.insert(t.text.trimmed());
            const Measure r = read(t, canvas->image(), window);
            const double needed = isLarge(t.font) || isLogoLetter(t)
                                      ? kLargeTextContrast
                                      : FilledButton::minimumContrast;
            EXPECT_GE(r.ratio, needed)
                << id << (dark ? " (dark)" : " (light)") << ": " << t.painter.toStdString() << " \""
                << t.text.toStdString() << "\" " << t.ink.name(QColor::HexArgb).toStdString()
                << " on " << r.plate.name().toStdString() << " reads at " << r.ratio << ":1, needs "
                << needed;
        }
    });
    EXPECT_GT(checked, 0);
    // Texts of every kind were among those measured: captions and links of the settings, a
    // label on a tinted row, a badge, a placeholder, a chart's mark.
    for (const char* text :
         {"Version 0.1.0", "Choose processes to watch\u2026", "Send Feedback / Report a Problem",
          "Ends everything it started", "Recommended", "Search apps", "warm"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(text))) << text;
}
