#pragma once
// The program's push buttons in its windows: a rounded plate with room beside the label, in
// the large control size (the onboarding's bar) or the regular one (the settings, the windows'
// and the messages' buttons); the default one filled with the moonlight colour, the others on
// the plain bezel. A symbol may stand before the label.

#include "ui/panel/FilledButton.h"
#include "ui/panel/Theme.h"

#include <QAbstractButton>

class PushButton : public QAbstractButton, public FilledButton {
    Q_OBJECT
public:
    enum class Size { regular, large };

    PushButton(const QString& title, Size size, QWidget* parent = nullptr);

    // The default button answers Return (through the view that holds it) and is drawn filled.
    void setDefault(bool isDefault);
    bool isDefault() const { return default_; }
    // A symbol drawn before the label; an empty name draws none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    // The label at the leading edge instead of in the middle.
    void setLeading(bool leading);

    // The default button's face in a scheme: the palette's moonlight, with white or the
    // palette's darkest text on it, whichever reads better.
    static Face filled(Scheme scheme);
    std::optional<Face> filledFace(Scheme scheme) const override;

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
