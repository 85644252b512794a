/*
 * Expands the status wire codec macro for the FileChangeInfo record in this translation unit.
 */
#include "status/FileChangeInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(FileChangeInfo)
