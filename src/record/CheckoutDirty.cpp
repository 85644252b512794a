/*
 * Gives CheckoutDirty its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/CheckoutDirty.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(CheckoutDirty)
