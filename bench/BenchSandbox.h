#pragma once
// A benchmark's private surroundings: a throw-away home and XDG folders, no desktop or system
// bus, the offscreen platform and in-memory defaults, so that a run touches nothing of the
// person's. Made before the application object.

#include "platform/Defaults.h"

#include <QByteArray>
#include <QTemporaryDir>

struct BenchSandbox {
    BenchSandbox() {
        const QByteArray home = folder.path().toLocal8Bit();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        const QByteArray noBus = "unix:path=" + home + "/no-bus";
        qputenv("DBUS_SESSION_BUS_ADDRESS", noBus);
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", noBus);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::Defaults::install(&defaults);
    }
    ~BenchSandbox() { platform::Defaults::install(nullptr); }
    BenchSandbox(const BenchSandbox&) = delete;
    BenchSandbox& operator=(const BenchSandbox&) = delete;

    QTemporaryDir folder;
    platform::MemoryDefaults defaults;
};
