#pragma once
// The first step: the mark, the welcome header and the hint that the program lives in the
// menu bar.

#include <optional>
#include <QImage>
#include <QWidget>

class BrandMark;
class StepHeader;

class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(QWidget* parent = nullptr);

    BrandMark* mark() const { return mark_; }
    StepHeader* header() const { return header_; }

private:
    BrandMark* mark_;
    StepHeader* header_;
};
