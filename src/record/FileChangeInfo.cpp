/*
 * Gives FileChangeInfo its JSON form and converts whole lists for the phone, passing both
 * directions to the generic Wire list helpers.
 */
#include "record/FileChangeInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(FileChangeInfo)

std::optional<QJsonArray> FileChangeInfo::listToJson(const std::vector<FileChangeInfo>& files,
                                                     QString* error) {
    // The caller's error pointer goes straight through, so no message is added here.
    return Wire::listToJson(files, error);
}

std::optional<std::vector<FileChangeInfo>> FileChangeInfo::listFromJson(const QJsonValue& json,
                                                                        QString* error) {
    return Wire::listFromJson<FileChangeInfo>(json, error);
}
