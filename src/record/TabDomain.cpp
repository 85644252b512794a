/*
 * Defines TabDomain's JSON encoding and strict decoding from its host and count.
 */
#include "record/TabDomain.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(TabDomain)
