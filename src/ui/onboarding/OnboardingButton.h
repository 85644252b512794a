#pragma once
// The onboarding's push buttons: the bar's buttons in the large control size (the default one
// filled with the accent colour) and the iPhone step's full-width buttons with a symbol before
// the label in the regular size.

#include "ui/panel/Theme.h"

#include <QAbstractButton>

class OnboardingButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { regular, large };

    OnboardingButton(const QString& title, Size size, QWidget* parent = nullptr);

    // The default button answers Return (through the view that holds it) and is drawn filled.
    void setDefault(bool isDefault);
    bool isDefault() const { return default_; }
    // A symbol drawn before the label; an empty name draws none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    // The label at the leading edge instead of in the middle.
    void setLeading(bool leading);

    // The default button's fill and the ink of its label in a scheme: the palette's moonlight,
    // with white or the palette's darkest text on it, whichever reads better.
    struct Filled {
        QColor fill, ink;
    };
    static Filled filled(Scheme scheme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size size_;
    bool default_ = false;
    bool leading_ = false;
    QString symbol_;
};
