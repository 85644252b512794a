// Every text of every gallery state, light and dark, reads at 4.5:1 or better on the plate a
// person sees under it (3:1 for large text). Nothing is listed by hand: each state is drawn on
// a canvas that keeps the texts out of the picture and writes down each one with the colour its
// widget painted it in, so the plate under a text is everything drawn beneath it (window, cards,
// tables, tints, the widget's own plate). Each state is read three times: as it stands, with
// the pointer over everything (a row's hover wash), and with every button held down as well.
// Small monospaced text is also read as it is drawn, from the pixels: its strokes are thinner
// than a pixel and never reach their colour. A fault names the state, the scheme, the pointer,
// the text, its colours and the ratio.

#include "gallery/GalleryCard.h"
#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "TextlessCanvas.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/Theme.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <QAbstractButton>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <vector>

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

// Type whose strokes are thinner than a pixel: the monospaced face below 14 pixels.
bool isSmallMonospaced(const QFont& font) {
    const QFontInfo info(font);
    return info.fixedPitch() && info.pixelSize() < 14;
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

// The state's view without its card frame, and what its picture is drawn on: the window colour
// unless the view brings its own.
QWidget* contentOf(QWidget* view) {
    auto* card = dynamic_cast<GalleryCard*>(view);
    return card ? card->content() : view;
}

QColor groundOf(QWidget* view) {
    auto* card = dynamic_cast<GalleryCard*>(view);
    return !card || card->hasBackground() ? Theme::of(contentOf(view)).windowBackground()
                                          : QColor(Qt::transparent);
}

// The state's view drawn as its picture draws it, one pixel a point, texts kept out.
std::unique_ptr<TextlessCanvas> canvasOf(QWidget* view) {
    QWidget* content = contentOf(view);
    auto canvas = std::make_unique<TextlessCanvas>(content->size(), groundOf(view));
    canvas->render(content);
    return canvas;
}

// The same, texts and all.
QImage pictureOf(QWidget* view) {
    QWidget* content = contentOf(view);
    QImage image(content->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(groundOf(view));
    content->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Where the pointer is. With it over the view, every widget is under it (so each text's plate
// holds the hover wash of its row and of everything around it, as when the pointer is on that
// text); with it down, every button is held down too. These are the flags Qt itself sets for
// the pointer, and what the widgets paint from.
enum class Pointer { away, over, down };

const char* nameOf(Pointer pointer) {
    switch (pointer) {
    case Pointer::away:
        return "";
    case Pointer::over:
        return ", pointer over it";
    case Pointer::down:
        return ", held down";
    }
    return "";
}

class PointerHold {
public:
    PointerHold(QWidget* view, Pointer pointer) {
        if (pointer == Pointer::away) return;
        QWidget* content = contentOf(view);
        widgets_ = content->findChildren<QWidget*>();
        widgets_.append(content);
        for (QWidget* w : std::as_const(widgets_)) {
            w->setAttribute(Qt::WA_UnderMouse, true);
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (pointer == Pointer::down && button && button->isEnabled() && !button->isDown()) {
                button->setDown(true);
                pressed_.push_back(button);
            }
        }
    }
    ~PointerHold() {
        for (QAbstractButton* button : pressed_)
            button->setDown(false);
        for (QWidget* w : std::as_const(widgets_))
            w->setAttribute(Qt::WA_UnderMouse, false);
    }
    PointerHold(const PointerHold&) = delete;
    PointerHold& operator=(const PointerHold&) = delete;

private:
    QList<QWidget*> widgets_;
    std::vector<QAbstractButton*> pressed_;
};

// The share of a text's pixels held to the measure as drawn: the contrast reached by the inkiest
// tenth of them (the 90th percentile of the glyphs' pixels, each against the plate under it).
// The middle of a stroke is where the eye reads it; the faint edges antialiasing adds around
// it are left out, and a few stray dark pixels cannot carry the text.
constexpr double kInkPercentile = 0.9;
// Fewer pixels than this make no percentile worth reading.
constexpr int kLeastInk = 20;

// The contrast `t` reaches as drawn: its glyphs' pixels in `drawn`, each against the same pixel
// of the plate in `plate`, both laid over the window. Pixels another text's line reaches are
// left to that text. None when too few of its pixels show.
std::optional<double> readAsDrawn(const TextlessCanvas::Text& t,
                                  const std::vector<TextlessCanvas::Text>& all, const QImage& plate,
                                  const QImage& drawn, const QColor& window) {
    std::vector<double> ink;
    const QRect box = t.visible.toAlignedRect() & drawn.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPointF at(x + 0.5, y + 0.5);
            if (!t.visible.contains(at)) continue;
            const bool other = std::any_of(all.begin(), all.end(), [&](const auto& o) {
                return &o != &t && o.box.contains(at);
            });
            if (other) continue;
            const QColor under = FilledButton::over(plate.pixelColor(x, y), window);
            const QColor shown = FilledButton::over(drawn.pixelColor(x, y), window);
            if (shown.rgb() == under.rgb()) continue;
            ink.push_back(Theme::contrast(shown, under));
        }
    if (int(ink.size()) < kLeastInk) return std::nullopt;
    std::sort(ink.begin(), ink.end());
    return ink[std::min(ink.size() - 1, size_t(kInkPercentile * double(ink.size())))];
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
    int checked = 0, asDrawn = 0;
    QSet<QString> seen;
    // Texts whose plate the pointer changed (a hover wash), and labels whose plate a press did.
    QSet<QString> washed, pressed;
    rig.eachPictureInBothSchemes([&](const std::string& id, QWidget* view, bool dark) {
        const QColor window = Theme(dark ? Scheme::dark : Scheme::light).windowBackground();
        QHash<QString, QColor> restingPlates, overPlates;
        for (const Pointer pointer : {Pointer::away, Pointer::over, Pointer::down}) {
            const PointerHold hold(view, pointer);
            const std::unique_ptr<TextlessCanvas> canvas = canvasOf(view);
            std::optional<QImage> drawn;
            for (const TextlessCanvas::Text& t : canvas->texts()) {
                if (t.visible.isEmpty() || t.text.trimmed().isEmpty() || isDisabled(t)) continue;
                ++checked;
                seen.insert(t.text.trimmed());
                const Measure r = read(t, canvas->image(), window);
                // The same text at the same place, under each pointer.
                const QString key = t.text.trimmed() + u'@' + QString::number(t.box.x()) + u',' +
                                    QString::number(t.box.y());
                if (pointer == Pointer::away) restingPlates.insert(key, r.plate);
                if (pointer == Pointer::over) overPlates.insert(key, r.plate);
                if (pointer == Pointer::over && restingPlates.value(key, r.plate) != r.plate)
                    washed.insert(t.text.trimmed());
                if (pointer == Pointer::down && overPlates.value(key, r.plate) != r.plate)
                    pressed.insert(t.text.trimmed());
                const double needed = isLarge(t.font) || isLogoLetter(t)
                                          ? kLargeTextContrast
                                          : FilledButton::minimumContrast;
                const std::string where = id + (dark ? " (dark" : " (light") + nameOf(pointer) +
                                          "): " + t.painter.toStdString() + " \"" +
                                          t.text.toStdString() + "\" " +
                                          t.ink.name(QColor::HexArgb).toStdString();
                EXPECT_GE(r.ratio, needed) << where << " on " << r.plate.name().toStdString()
                                           << " reads at " << r.ratio << ":1, needs " << needed;
                if (!isSmallMonospaced(t.font)) continue;
                if (!drawn) drawn = pictureOf(view);
                const auto ratio = readAsDrawn(t, canvas->texts(), canvas->image(), *drawn, window);
                if (!ratio) continue;
                ++asDrawn;
                EXPECT_GE(*ratio, needed) << where << " reads at " << *ratio << ":1 as drawn on "
                                          << r.plate.name().toStdString() << ", needs " << needed;
            }
        }
    });
    EXPECT_GT(checked, 0);
    EXPECT_GT(asDrawn, 0);
    // Texts of every kind were among those measured: captions and links of the settings, a
    // label on a tinted row, a badge, a placeholder, a chart's mark, a path in small
    // monospaced type.
    for (const char* text :
         {"Version 0.1.0", "Choose processes to watch\u2026", "Send Feedback / Report a Problem",
          "Ends everything it started", "Recommended", "Search apps", "warm", "no agents running",
          "~/code/api \u00B7 fix/rate-limit"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(text))) << text;
    // The pointer reached them: a server row's hover wash, and the plates of buttons held down.
    for (const char* text : {"Next.js", ":3000", "apps/web"})
        EXPECT_TRUE(washed.contains(QLatin1String(text))) << "no hover wash under " << text;
    for (const char* text : {"Stop", "Cancel", "Show Again\u2026", "Get Started"})
        EXPECT_TRUE(pressed.contains(QString::fromUtf8(text))) << "no press under " << text;
}
