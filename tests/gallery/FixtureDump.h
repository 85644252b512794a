#pragma once
// Everything a gallery state may leave in the model, read back as text (and the job table as
// it is), so that two applications of states can be compared property by property. It covers
// what states set directly and what only their side effects set (the guardrail's tripped mark,
// the saved settings).

#include "jobs/JobRegistry.h"

#include <map>
#include <QString>

class AppModel;

struct FixtureDump {
    std::map<QString, QString> values;
    JobTable jobs;

    static FixtureDump of(const AppModel& model);
    // The properties that differ, as "key: ours vs theirs", joined by "; ".
    QString differences(const FixtureDump& other) const;

    bool operator==(const FixtureDump&) const = default;
};
