/*
 * Builds CloudError values: service() carries the service's code and an optional server record.
 * other() leaves the code absent, so is() answers false for every code.
 */
#include "platform/CloudError.h"

namespace platform {

CloudError CloudError::service(int code, QString text, std::optional<CloudRecord> serverRecord) {
    CloudError e;
    e.code = code;
    e.serverRecord = std::move(serverRecord);
    e.text = std::move(text);
    return e;
}

CloudError CloudError::other(QString text) {
    CloudError e;
    e.text = std::move(text);
    return e;
}

} // namespace platform
