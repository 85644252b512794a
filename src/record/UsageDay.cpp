/*
 * Defines the JSON codecs of UsageDay and of its nested Item record.
 */
#include "record/UsageDay.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(UsageDay::Item)
TOLVENOR_WIRE_CODEC(UsageDay)
