#pragma once
// The row of dots above the onboarding's steps: one per visible step, the current one drawn
// wide in the warm colour. Not clickable; for assistive tools it is one element that reads
// "Step 2 of 5".

#include <optional>
#include <QWidget>

class StepDots : public QWidget {
    Q_OBJECT
public:
    explicit StepDots(QWidget* parent = nullptr);

    void setDots(int count, std::optional<int> wide, const QString& label);
    int count() const { return count_; }
    std::optional<int> wide() const { return wide_; }
    // Where each dot is drawn, in order.
    std::vector<QRectF> dotRects() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
    std::optional<int> wide_;
};
