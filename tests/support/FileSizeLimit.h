#pragma once
// Running a piece of a test where no file may grow past a size, as on a full disk or over a
// quota, without needing root: in a forked child with a file size limit, where a write past
// the limit fails with EFBIG (SIGXFSZ is ignored there) instead of ending the child.

#include <functional>
#include <sys/types.h>

// Runs `body` in the child under a limit of `maxBytes` per file and returns what it returned
// (0..125): the child's exit status. 126 when the child could not set the limit, 127 and up
// when it could not be started or ended by a signal.
int underFileSizeLimit(off_t maxBytes, const std::function<int()>& body);
