/*
 * Expands the status wire codec macro for the FanInfo record in this translation unit.
 */
#include "status/FanInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(FanInfo)
