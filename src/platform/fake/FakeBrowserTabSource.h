#pragma once
#include "platform/BrowserTabSource.h"

#include <atomic>
#include <map>
#include <mutex>
#include <QSemaphore>
#include <set>

namespace platform {

// Browsers that a test says run, each answering its script as the test says. With `hold` set,
// every read waits until the test lets it go, so a test can act while a read is under way.
class FakeBrowserTabSource : public BrowserTabSource {
public:
    void setRunning(const QString& bundleID, bool running) {
        std::lock_guard lock(mutex_);
        if (running)
            running_.insert(bundleID);
        else
            running_.erase(bundleID);
    }
    // The answer to scripts that contain `fragment` (the application's name, say).
    void answer(const QString& fragment, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[fragment] = std::move(answer);
    }
    void setHold(bool hold) { hold_ = hold; }
    // Lets one held read go on.
    void release() { gate_.release(); }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    // Reads that have started (and may be waiting at the gate).
    int started() const { return started_.available(); }

    bool isRunning(const QString& bundleID) override {
        std::lock_guard lock(mutex_);
        return running_.count(bundleID) > 0;
    }
    Answer run(const QString& script) override {
        started_.release();
        if (hold_) gate_.acquire();
        std::lock_guard lock(mutex_);
        ++reads_;
        for (const auto& [fragment, answer] : answers_)
            if (script.contains(fragment)) return answer;
        return Failure{};
    }

private:
    mutable std::mutex mutex_;
    std::set<QString> running_;
    std::map<QString, Answer> answers_;
    int reads_ = 0;
    std::atomic<bool> hold_{false};
    QSemaphore gate_;
    QSemaphore started_;
};

} // namespace platform
