#include "explain/CFormat.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace CFormat {

QString fixed(double value, int decimals) {
    // The C locale is switched on for this thread only, around this one call.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char buffer[400];
    const locale_t previous = c ? uselocale(c) : locale_t(nullptr);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (c) uselocale(previous);
    return QString::fromLatin1(buffer);
}

} // namespace CFormat
