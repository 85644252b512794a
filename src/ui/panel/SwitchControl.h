#pragma once
// An on/off switch in the mini control size, tinted with a palette colour when on. It shows
// what it is told: a flip asks for the new value (`flipped`) and the switch changes only when
// the value it shows is set again, so it never disagrees with the service behind it.

#include "ui/panel/model/PaletteColor.h"

#include <QAbstractButton>

class SwitchControl : public QAbstractButton {
    Q_OBJECT
public:
    // `label` is not drawn; it names the switch for accessibility.
    explicit SwitchControl(const QString& label, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    void setTint(PaletteColor tint);

    QSize sizeHint() const override;

signals:
    // The person asked for this value.
    void flipped(bool wanted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    PaletteColor tint_ = PaletteColor::glow;
};
