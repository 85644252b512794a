/*
 * Defines ServerInfo's JSON encoding and strict decoding from its label and port.
 */
#include "record/ServerInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(ServerInfo)
