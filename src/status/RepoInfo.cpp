/*
 * Expands the status wire codec macro for the RepoInfo record in this translation unit.
 */
#include "status/RepoInfo.h"

#include "status/WireCodec.h"

TOLVENOR_WIRE_CODEC(RepoInfo)
