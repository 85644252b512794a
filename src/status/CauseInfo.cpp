/*
 * Expands the status wire codec macro for the CauseInfo record in this translation unit.
 */
#include "status/CauseInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(CauseInfo)
