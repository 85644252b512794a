#pragma once
// The one short warning a dev server earns: memory that keeps growing, or a core kept flat out.

#include <optional>
#include <QString>

struct ServerStrain {
    enum class Kind { growing, busy };

    Kind kind = Kind::growing;
    QString value;    // short figure for the row
    QString title;    // short heading
    QString sentence; // explanation and advice

    bool operator==(const ServerStrain&) const = default;

    // A server as the status snapshot carries it: memory rounded to 0.1 GiB, CPU a whole percent.
    struct Reading {
        bool paused = false;
        double gb = 0;
        std::optional<double> gbWas;
        std::optional<int> gbWasMin;
        std::optional<int> busyMin;
        int cpu = 0;
    };

    // The warning for a server, absent when there is nothing to say. A paused server says
    // nothing; growing memory wins over a busy core.
    static std::optional<ServerStrain> of(const Reading& reading);
};

size_t qHash(const ServerStrain& strain, size_t seed = 0);
