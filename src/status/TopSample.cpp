/*
 * Expands the shared wire-codec macro for TopSample, defining its codec here.
 */
#include "status/TopSample.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(TopSample)
