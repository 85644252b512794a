/*
 * Expands the status wire codec macro for the RunnerInfo record in this translation unit.
 */
#include "status/RunnerInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(RunnerInfo)
