#pragma once
// A development server found among the running processes: a process of the person's own that
// listens on a TCP port while running in a project folder under the home folder.

#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

struct DevServer {
    int32_t pid = 0;
    std::vector<int> ports;         // ascending, each once
    bool exposed = false;           // a socket is bound to an address other than loopback
    QString kind;                   // the tool it runs ("Vite", "Expo", "Node", ...)
    std::optional<QString> project; // from the checkout of its working folder
    std::optional<QString> checkout;
    std::optional<QString> branch;
    std::optional<QString> subdir;
    std::optional<QString> root;
    QString dir;                        // working folder, the home folder written as "~"
    std::optional<QDateTime> startedAt; // the process start time read when it was found
    double gb = 0;                      // footprint of the process and its family, in GiB
    double cpu = 0; // CPU of the process and its family, percent of one core, summed

    std::optional<QString> devClient; // an Expo development build's URL scheme
    // Filled by the server history.
    std::optional<double> gbWas; // memory at the start of the observed window
    std::optional<int> gbWasMin; // age of that sample in minutes
    std::optional<int> busyMin;  // minutes it has kept a full core busy
    bool paused = false;         // stopped by a signal

    bool operator==(const DevServer&) const = default;
};
