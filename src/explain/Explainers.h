#pragma once
// The two shared explainers: every view that explains a process or the heat uses these, so a
// question asked in one place is answered in every other. Each is made empty on first use and
// kept for the life of the process. Main thread only.

#include "explain/Explainer.h"
#include "explain/HeatQuestion.h"
#include "explain/ProcessQuestion.h"

namespace Explainers {

Explainer<ProcessQuestion>& process();
Explainer<HeatQuestion>& heat();

} // namespace Explainers
