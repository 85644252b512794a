/*
 * Defines RepoInfo's toJson and fromJson from its field list.
 */
#include "record/RepoInfo.h"

#include "record/WireCodec.h"

TOLVENOR_WIRE_CODEC(RepoInfo)
