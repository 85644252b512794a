#pragma once
// Numbers written as C's printf writes them in the C locale ("%.0f", "%.1f"): a full stop as
// the decimal mark whatever the person's locale, and exact halves rounded to even, as printf
// does (Qt's own formatting rounds them up).

#include <QString>

namespace CFormat {

// `value` with `decimals` digits after the decimal mark.
QString fixed(double value, int decimals);

} // namespace CFormat
