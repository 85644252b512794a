/*
 * Expands the shared wire-codec macro for TabDomain, defining its codec here.
 */
#include "status/TabDomain.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(TabDomain)
