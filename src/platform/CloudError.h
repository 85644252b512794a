#pragma once
// How a request to the cloud database failed: the service's code when the service gave one,
// the server's copy of the record when a save met a newer one, and a readable text. A failure
// of the store itself (a file that cannot be opened, a database error) has no code.

#include "platform/CloudRecord.h"

#include <optional>
#include <QString>

namespace platform {

struct CloudError {
    // The codes this program tells apart or produces.
    enum Code : int {
        networkUnavailable = 3,
        networkFailure = 4,
        requestRateLimited = 7,
        notAuthenticated = 9,
        unknownItem = 11,
        serverRecordChanged = 14,
        batchRequestFailed = 22,
        quotaExceeded = 25,
    };

    std::optional<int> code;
    std::optional<CloudRecord> serverRecord; // with serverRecordChanged
    QString text;

    static CloudError service(int code, QString text,
                              std::optional<CloudRecord> serverRecord = std::nullopt);
    static CloudError other(QString text);

    bool is(int c) const { return code && *code == c; }
};

} // namespace platform
