/*
 * Expands the status wire codec macro for the CheckoutDirty record in this translation unit.
 */
#include "status/CheckoutDirty.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(CheckoutDirty)
