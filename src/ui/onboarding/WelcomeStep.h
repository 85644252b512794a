#pragma once
// The first step: the mark, the welcome header and the hint of where the program lives and how
// many choices follow (one fewer without a battery, which brings the lid step).

#include <optional>
#include <QImage>
#include <QWidget>

class AppModel;
class BrandMark;
class PanelLabel;
class StepHeader;

class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(const AppModel& model, QWidget* parent = nullptr);

    BrandMark* mark() const { return mark_; }
    StepHeader* header() const { return header_; }
    PanelLabel* hint() const { return hint_; }
    // Counts the choices again: a battery that came or went changes the steps.
    void refresh();

private:
    const AppModel& model_;
    BrandMark* mark_;
    StepHeader* header_;
    PanelLabel* hint_;
};
