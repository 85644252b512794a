/*
 * Gives FanInfo its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/FanInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(FanInfo)
