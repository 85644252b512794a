/*
 * Expands the status wire codec macro for the AgentKit record in this translation unit.
 */
#include "status/AgentKit.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(AgentKit)
