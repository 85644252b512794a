/*
 * Gives CauseMember its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/CauseMember.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(CauseMember)
