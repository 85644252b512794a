#include "explain/Explainers.h"

namespace Explainers {

// Never destroyed: they outlive every view, and the process ends with them.
Explainer<ProcessQuestion>& process() {
    static auto* shared = new Explainer<ProcessQuestion>;
    return *shared;
}

Explainer<HeatQuestion>& heat() {
    static auto* shared = new Explainer<HeatQuestion>;
    return *shared;
}

} // namespace Explainers
