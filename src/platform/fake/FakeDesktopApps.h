/*
 * Keeps bundles, apps and icon files in three maps keyed by bundle path, executable path and app
 * ID, which tests fill with the put methods and the program reads through the overrides. Every
 * access holds one mutex, so tests and reading threads may mix. Only icon lookups are counted.
 */
#pragma once
#include "platform/DesktopApps.h"

#include <map>
#include <mutex>

namespace platform {

// Bundles, apps and icon files that tests set, with a count of the lookups made.
class FakeDesktopApps : public DesktopApps {
public:
    void putBundle(const QString& bundlePath, AppBundle bundle) {
        std::lock_guard lock(mutex_);
        // A second put for the same key replaces the first.
        bundles_[bundlePath] = std::move(bundle);
    }
    void putApp(const QString& executable, DesktopApp app) {
        std::lock_guard lock(mutex_);
        apps_[executable] = std::move(app);
    }
    void putIcon(const QString& appID, const QString& file) {
        std::lock_guard lock(mutex_);
        icons_[appID] = file;
    }
    int iconLookups() const {
        std::lock_guard lock(mutex_);
        return iconLookups_;
    }

    std::optional<AppBundle> bundle(const QString& bundlePath) override {
        std::lock_guard lock(mutex_);
        auto it = bundles_.find(bundlePath);
        if (it == bundles_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<DesktopApp> appForExecutable(const QString& path) override {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(path);
        if (it == apps_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<QString> iconFile(const QString& appID) override {
        std::lock_guard lock(mutex_);
        // Counted before the search, so misses count as well as hits.
        ++iconLookups_;
        auto it = icons_.find(appID);
        if (it == icons_.end()) return std::nullopt;
        return it->second;
    }

private:
    // Mutable so that the const iconLookups can lock it.
    mutable std::mutex mutex_;
    std::map<QString, AppBundle> bundles_;
    std::map<QString, DesktopApp> apps_;
    std::map<QString, QString> icons_;
    int iconLookups_ = 0;
};

} // namespace platform
