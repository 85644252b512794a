#pragma once
// What one showing of the iPhone step remembers: whether the link was copied and whether a
// minute has passed since the step came on screen. A new showing starts with a new state.

#include <functional>
#include <memory>
#include <QObject>
#include <QString>

class StepTimer;

class IPhoneStepState : public QObject {
    Q_OBJECT
public:
    static constexpr int checklistDelayMs = 60 * 1000;

    explicit IPhoneStepState(QObject* parent = nullptr);
    ~IPhoneStepState() override;

    bool copied() const { return copied_; }
    bool waitedLong() const { return waitedLong_; }

    // The step came on screen: the minute starts, once per showing.
    void shown();
    // The step left the screen: the minute stops.
    void hidden();
    bool waiting() const;

    // Puts `link` on the clipboard through `write`, which answers whether the clipboard now
    // holds it. Only a write that took says "Copied"; a failed one changes nothing.
    bool copy(const QString& link, const std::function<bool(const QString&)>& write);

signals:
    void changed();

private:
    bool copied_ = false;
    bool waitedLong_ = false;
    std::unique_ptr<StepTimer> timer_;
};
