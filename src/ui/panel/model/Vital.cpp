/*
 * Maps each vital to its display name; a value outside the enum gives an empty string.
 */
#include "ui/panel/model/Vital.h"

QString vitalName(Vital vital) {
    switch (vital) {
    case Vital::cpu:
        return QStringLiteral("CPU");
    case Vital::memory:
        return QStringLiteral("Memory");
    case Vital::temperature:
        return QStringLiteral("Temperature");
    }
    return {};
}
