#pragma once
// The cloud-database facility on this machine: each container is a SQLite file under the
// user's data folder, $XDG_DATA_HOME/Tolvenor/<container>.sqlite (~/.local/share when the
// variable is unset). The built-in store is this build's entitlement, so `entitled` is true.

#include "platform/CloudService.h"

#include <map>
#include <memory>
#include <QString>

namespace platform {

class SQLiteCloudContainer;

class SQLiteCloudService : public CloudService {
public:
    bool entitled() override { return true; }
    // One open container per file: callers share its worker and connection.
    std::shared_ptr<CloudContainer> container(const QString& identifier) override;

    // The store file of a container, under the current home's data folder.
    static QString storePath(const QString& identifier);

private:
    std::map<QString, std::weak_ptr<SQLiteCloudContainer>> open_; // by file
};

} // namespace platform
