#pragma once
// One row of background services in the Running list: the first service of the row, with the
// figures of the ones folded into it, and how many were folded (1 for a row of its own).

#include "record/RunnerInfo.h"

struct BackgroundGroup {
    RunnerInfo service;
    qint64 count = 1;

    bool operator==(const BackgroundGroup&) const = default;
};
