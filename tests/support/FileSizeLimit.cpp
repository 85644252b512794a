#include "support/FileSizeLimit.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int underFileSizeLimit(off_t maxBytes, const std::function<int()>& body) {
    // What the parent has buffered must not be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return 127;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        limit.rlim_cur = rlim_t(maxBytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        const int status = body();
        std::fflush(nullptr);
        // No test framework teardown in the child: only the parent reports.
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
