/*
 * Expands the status wire codec macro for the CauseMember record in this translation unit.
 */
#include "status/CauseMember.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(CauseMember)
