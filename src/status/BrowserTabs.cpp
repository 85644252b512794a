/*
 * Expands the status wire codec macro for the BrowserTabs record in this translation unit.
 */
#include "status/BrowserTabs.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(BrowserTabs)
