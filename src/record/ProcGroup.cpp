/*
 * Gives ProcGroup its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/ProcGroup.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(ProcGroup)
