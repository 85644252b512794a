/*
 * Expands the shared wire-codec macro for UsageDay and its Item type.
 */
#include "status/UsageDay.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(UsageDay::Item)
TOLVENOR_WIRE_CODEC(UsageDay)
