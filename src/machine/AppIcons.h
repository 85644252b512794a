#pragma once
// Which app a process belongs to (for its icon and proper name), whether a command-line
// process was started from an app, where a process comes from, its working folder in short
// form, which tool it runs and which project package it works in; and an app's icon as an
// image for the screen or as PNG bytes for the phone.
//
// The process-wide caches (references by title, icons and misses by app, identities by pid) are
// kept without a lock: everything here but `png` is called on the main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace AppIcons {

struct Ref {
    QString bundleID;         // the app whose icon stands for the group
    bool viaLauncher = false; // the process is not part of the app but was started by it
    std::optional<QString> appName;

    bool operator==(const Ref&) const = default;
};

struct Identity {
    QString tool; // never empty
    std::optional<QString> package;

    bool operator==(const Identity&) const = default;
};

// The app of a group of processes, tried on its first six pids; cached by title, misses too.
std::optional<Ref> ref(const QString& title, const std::vector<int32_t>& pids);

// "simulator", "system" or "user" by the process's executable; nothing without one.
std::optional<QString> origin(int32_t pid);
// The same for an executable path already read (a process pass's).
std::optional<QString> originOf(const std::optional<QString>& executable);

// The process's working folder, a folder inside the home folder written as "~/..."; nothing
// for "/" and for the home folder itself.
std::optional<QString> folder(int32_t pid);
// The same for a working folder already read (a process pass's).
std::optional<QString> folderOf(const std::optional<QString>& cwd);

// The tool the process runs and the package of the project around `folder`; cached by pid.
Identity identity(int32_t pid, const QString& folder);

// The app's icon as an image; found icons are cached, and an app without one is not looked for
// again for two minutes.
std::optional<QImage> image(const QString& bundleID);

// The app's icon drawn into a square of `pixels`, as PNG bytes; nothing cached. Safe on any
// thread.
std::optional<QByteArray> png(const QString& bundleID, int pixels);

// Empties the caches (tests, benchmarks).
void forgetAll();
// The clock the remembered misses age by; an empty function restores the steady clock (tests).
void setClock(std::function<std::chrono::steady_clock::time_point()> now);

} // namespace AppIcons
