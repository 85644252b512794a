#pragma once
// One repository and its sync state against origin.

#include "record/Wire.h"

struct RepoInfo {
    QString name{};   // the repository's folder name
    QString branch{}; // git's abbreviated name of HEAD
    qint64 ahead = 0;
    qint64 behind = 0;
    qint64 dirty = 0;                   // changed or untracked files
    std::optional<qint64> fetchedMin{}; // whole minutes since the last fetch

    static auto fields() {
        return std::tuple{Wire::field("name", &RepoInfo::name),
                          Wire::field("branch", &RepoInfo::branch),
                          Wire::field("ahead", &RepoInfo::ahead),
                          Wire::field("behind", &RepoInfo::behind),
                          Wire::field("dirty", &RepoInfo::dirty),
                          Wire::field("fetchedMin", &RepoInfo::fetchedMin)};
    }
    TOLVENOR_WIRE_RECORD(RepoInfo)
};
