#pragma once
// The views' log category ("tolvenor.panel"): only faults of our own making are logged here,
// such as a symbol name without a glyph.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)
