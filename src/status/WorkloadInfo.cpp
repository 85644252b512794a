/*
 * Expands the shared wire-codec macro for WorkloadInfo, defining its codec here.
 */
#include "status/WorkloadInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(WorkloadInfo)
