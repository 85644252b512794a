#pragma once
#include <functional>
#include <QObject>

namespace platform {

// Receives logind's PrepareForSleep notices and calls back once the machine is up again, in
// the thread the listener lives in.
class ResumeListener : public QObject {
    Q_OBJECT
public:
    explicit ResumeListener(std::function<void()> onResume) : onResume_(std::move(onResume)) {}

public slots:
    // True just before sleeping, false after waking.
    void prepareForSleep(bool sleeping) {
        if (!sleeping && onResume_) onResume_();
    }

private:
    std::function<void()> onResume_;
};

} // namespace platform
