#pragma once
// One line (or a wrapped paragraph) of panel text in the panel font, drawn in a palette colour
// or the default text colour of the tree's scheme at the time it is drawn.

#include "ui/panel/PanelText.h"

class PanelLabel : public PanelText {
    Q_OBJECT
public:
    PanelLabel(const QString& text, qreal size, FontWeight weight = FontWeight::regular,
               QWidget* parent = nullptr);

    void setFontStyle(qreal size, FontWeight weight, FontDesign design = FontDesign::standard);
    // How a single line too long for its space is cut (Qt::ElideNone lets it overflow).
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Wraps onto as many lines as it needs instead of staying on one.
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textFlags() const;
    // The text as wrapped at `width`, its words no wider than that.
    QString wrappedText(int width) const;

    Qt::TextElideMode elide_ = Qt::ElideRight;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap_ = false;
};
