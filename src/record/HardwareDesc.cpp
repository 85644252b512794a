/*
 * Gives HardwareDesc its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/HardwareDesc.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(HardwareDesc)
