#pragma once
// What runs in one worktree: its processes grouped by tool, and the ports they listen on.

#include <QString>
#include <vector>

struct WorktreeDetail {
    struct Group {
        QString label;  // the tool name
        int count = 0;  // processes
        double cpu = 0; // summed percent of one core
        double gb = 0;  // summed memory footprint in GiB
        bool operator==(const Group&) const = default;
    };
    struct Server {
        QString label; // the tool name of the listening process
        int port = 0;
        double gb = 0; // that process's own footprint in GiB
        bool operator==(const Server&) const = default;
    };

    std::vector<Group> groups;   // busiest first
    std::vector<Server> servers; // one per port and tool name
    bool operator==(const WorktreeDetail&) const = default;
};
