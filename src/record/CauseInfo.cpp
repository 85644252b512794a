/*
 * Gives CauseInfo its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/CauseInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(CauseInfo)
