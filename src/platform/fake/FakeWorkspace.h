#pragma once
#include "platform/Workspace.h"

#include <vector>

namespace platform {

// Records every address it is asked to open; answers `succeeds`.
class FakeWorkspace : public Workspace {
public:
    explicit FakeWorkspace(bool succeeds = true) : succeeds_(succeeds) {}
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return succeeds_;
    }

    std::vector<QUrl> opened;

private:
    bool succeeds_;
};

} // namespace platform
