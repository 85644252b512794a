#pragma once
// The two short texts of the snapshot's culprit: its title (a memory culprit of several
// processes carries their count) and the detail line under it in the heat explanation.

#include <QString>

struct CauseInfo;

namespace CauseText {

// The name, or for a memory culprit of more than one process "name ×count".
QString title(const CauseInfo& cause);
// "3 GB · memory" for a memory culprit with a size; otherwise the CPU amount ("~2 cores",
// "40% of a core") followed by what it does: "warming it" or "keeping it busy", and "on
// battery".
QString detail(const CauseInfo& cause);

} // namespace CauseText
