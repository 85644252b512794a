/*
 * Defines RunnerInfo's JSON encoding and strict decoding from its field list.
 */
#include "record/RunnerInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(RunnerInfo)
