#pragma once
// The cloud facility for tests: hands out one injecting container (whatever identifier is
// asked for, which is written down) and says whether the build is entitled.

#include "platform/CloudService.h"
#include "platform/fake/InjectingCloudContainer.h"

#include <memory>
#include <QStringList>

namespace platform {

class InjectingCloudService : public CloudService {
public:
    explicit InjectingCloudService(std::shared_ptr<InjectingCloudContainer> container)
        : container_(std::move(container)) {}

    void setEntitled(bool entitled) { entitled_ = entitled; }
    // The identifiers asked for, in order.
    const QStringList& asked() const { return asked_; }

    bool entitled() override { return entitled_; }
    std::shared_ptr<CloudContainer> container(const QString& identifier) override {
        asked_ << identifier;
        return container_;
    }

private:
    std::shared_ptr<InjectingCloudContainer> container_;
    bool entitled_ = true;
    QStringList asked_;
};

} // namespace platform
