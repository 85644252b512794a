/*
 * Expands the status wire codec macro for the AppInfo record in this translation unit.
 */
#include "status/AppInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(AppInfo)
