#pragma once
// Puts fakes into the platform's facility slots and takes each out again, the last one first,
// when it goes. A rig declares it after its fakes, so the slots are emptied before the fakes
// themselves are destroyed, and after the rig's own destructor has let pending work finish.

#include <functional>
#include <vector>

class InstalledFakes {
public:
    InstalledFakes() = default;
    ~InstalledFakes() {
        while (!undo_.empty()) {
            undo_.back()();
            undo_.pop_back();
        }
    }
    InstalledFakes(const InstalledFakes&) = delete;
    InstalledFakes& operator=(const InstalledFakes&) = delete;

    template <class Facility, class Fake> void install(Fake& fake) {
        Facility::install(&fake);
        undo_.push_back([] { Facility::install(nullptr); });
    }

private:
    std::vector<std::function<void()>> undo_;
};
