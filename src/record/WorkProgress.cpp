/*
 * Expands the wire codec for WorkProgress, whose fields() tuple pairs each wire key with its
 * member.
 */
#include "record/WorkProgress.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(WorkProgress)
