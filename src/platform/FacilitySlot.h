#pragma once
// Where a platform facility lives: the real backend, unless a test installed a double. The
// slots of all facilities are in platform/linux/Facilities.cpp.

#include <atomic>

namespace platform {

template <typename Facility, typename Real> class FacilitySlot {
public:
    Facility& get() {
        if (Facility* f = installed_.load(std::memory_order_acquire)) return *f;
        static Real real;
        return real;
    }
    // nullptr restores the real backend; the double is not owned.
    void install(Facility* facility) { installed_.store(facility, std::memory_order_release); }

private:
    std::atomic<Facility*> installed_{nullptr};
};

} // namespace platform
