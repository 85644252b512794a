/*
 * Expands the shared wire-codec macro for WorkStep, defining its codec here.
 */
#include "status/WorkStep.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(WorkStep)
