#pragma once
// A detector fed by the hook spool: it follows one agent exactly from the events that agent's
// hooks drop there.

#include "jobs/JobDetector.h"

#include <memory>

class HookSpool;

class SpoolDetector : public JobDetector {
public:
    explicit SpoolDetector(std::shared_ptr<HookSpool> spool) : spool_(std::move(spool)) {}

    bool isExact() const override { return true; }
    const std::shared_ptr<HookSpool>& spool() const { return spool_; }

protected:
    std::shared_ptr<HookSpool> spool_;
};
