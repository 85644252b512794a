/*
 * Expands the status wire codec macro for the ServerInfo record in this translation unit.
 */
#include "status/ServerInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(ServerInfo)
