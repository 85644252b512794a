#pragma once
#include "platform/SoftwareUpdate.h"

#include <vector>

namespace platform {

// Controllers that only count the checks asked of them; the test ends cycles itself through
// the delegate each controller was made with.
class FakeSoftwareUpdate : public SoftwareUpdate {
public:
    class FakeController : public Controller {
    public:
        explicit FakeController(int& checks, int* interactive = nullptr)
            : checks_(checks), interactive_(interactive) {}
        void checkForUpdatesInBackground() override { ++checks_; }
        void checkForUpdates() override {
            if (interactive_) ++*interactive_;
        }

    private:
        int& checks_;
        int* interactive_;
    };

    std::unique_ptr<Controller> makeController(std::shared_ptr<Delegate> delegate) override {
        delegates.push_back(delegate);
        return std::make_unique<FakeController>(backgroundChecks, &interactiveChecks);
    }

    // The delegates handed over, in order of creation.
    std::vector<std::shared_ptr<Delegate>> delegates;
    // Background checks asked of any controller made here.
    int backgroundChecks = 0;
    // Checks the person asked for.
    int interactiveChecks = 0;
};

} // namespace platform
