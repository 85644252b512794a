/*
 * Expands the wire codec for AppPart, whose fields() tuple pairs each wire key with its member.
 */
#include "status/AppPart.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(AppPart)
