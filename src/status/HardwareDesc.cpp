/*
 * Expands the wire codec for HardwareDesc, whose fields() tuple pairs each wire key with its
 * member.
 */
#include "status/HardwareDesc.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(HardwareDesc)
