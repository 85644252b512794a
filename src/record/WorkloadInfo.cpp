/*
 * Expands the wire codec for WorkloadInfo, whose fields() tuple pairs each wire key with its
 * member.
 */
#include "record/WorkloadInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(WorkloadInfo)
