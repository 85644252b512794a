/*
 * Expands the status wire codec macro for the ProcGroup record in this translation unit.
 */
#include "status/ProcGroup.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(ProcGroup)
