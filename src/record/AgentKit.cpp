/*
 * Defines AgentKit's wire encoding through the shared codec macro.
 */
#include "record/AgentKit.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(AgentKit)
