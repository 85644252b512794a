#include "record/AppInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(AppInfo)
// An app's parts travel only inside AppInfo, so their JSON form is defined with it.
TOLVENOR_WIRE_CODEC(AppPart)
