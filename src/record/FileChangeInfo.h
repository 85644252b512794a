#pragma once
// One changed file of a checkout, sent to the phone on request (not part of the
// snapshot; a list of at most 60 travels as one JSON array).

#include "record/Wire.h"

#include <QJsonArray>

struct FileChangeInfo {
    QString path{};              // relative to the checkout's root; for a rename the new path
    QString status{};            // "new", "deleted", "added", "renamed" or "modified"
    std::optional<qint64> add{}; // lines added against the last commit
    std::optional<qint64> del{}; // lines deleted against the last commit

    static auto fields() {
        return std::tuple{Wire::field("path", &FileChangeInfo::path),
                          Wire::field("status", &FileChangeInfo::status),
                          Wire::field("add", &FileChangeInfo::add),
                          Wire::field("del", &FileChangeInfo::del)};
    }
    TOLVENOR_WIRE_RECORD(FileChangeInfo)

    // The list as the phone gets it: one JSON array of objects.
    static std::optional<QJsonArray> listToJson(const std::vector<FileChangeInfo>& files,
                                                QString* error = nullptr);
    static std::optional<std::vector<FileChangeInfo>> listFromJson(const QJsonValue& json,
                                                                   QString* error = nullptr);
};
