/*
 * Expands the shared wire-codec macro for WorkProgress, defining its codec here.
 */
#include "status/WorkProgress.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(WorkProgress)
