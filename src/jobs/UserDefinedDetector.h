#pragma once
// A detector that would hold the person's own job specifications. Nothing registers one, and
// it reports nothing whatever its specifications say.

#include "jobs/JobDetector.h"
#include "jobs/UserJobs.h"

#include <vector>

class UserDefinedDetector : public JobDetector {
public:
    UserDefinedDetector(QString name, bool isExact, std::vector<UserJobSpec> specs)
        : name_(std::move(name)), isExact_(isExact), specs_(std::move(specs)) {}

    QString name() const override { return name_; }
    bool isExact() const override { return isExact_; }
    const std::vector<UserJobSpec>& specs() const { return specs_; }
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

private:
    QString name_;
    bool isExact_;
    std::vector<UserJobSpec> specs_;
};
