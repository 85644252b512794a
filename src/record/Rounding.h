#pragma once
// The snapshot's rounding words: values stay unrounded until they are sent, and then halves go
// away from zero.

#include <cmath>
#include <cstdint>

namespace Rounding {

// To a whole number, halves away from zero; the value stays a double.
inline double whole(double x) {
    return std::round(x);
}
// To one decimal: times 10, rounded as above, divided by 10.
inline double tenth(double x) {
    return std::round(x * 10) / 10;
}
// To two decimals.
inline double hundredth(double x) {
    return std::round(x * 100) / 100;
}
// To an integer, halves away from zero; 0 for a value that is not finite.
inline int64_t nearest(double x) {
    return std::isfinite(x) ? int64_t(std::llround(x)) : 0;
}
// To an integer toward zero; 0 for a value that is not finite.
inline int64_t truncated(double x) {
    return std::isfinite(x) ? int64_t(std::trunc(x)) : 0;
}

} // namespace Rounding
