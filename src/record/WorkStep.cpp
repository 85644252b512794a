/*
 * Expands the wire codec for WorkStep, whose fields() tuple pairs each wire key with its member.
 */
#include "record/WorkStep.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(WorkStep)
