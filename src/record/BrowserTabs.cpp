/*
 * Gives BrowserTabs its JSON form through the shared codec macro, keyed by fields().
 */
#include "record/BrowserTabs.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(BrowserTabs)
