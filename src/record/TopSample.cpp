/*
 * Defines TopSample's JSON encoding and strict decoding of its three parallel lists.
 */
#include "record/TopSample.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(TopSample)
