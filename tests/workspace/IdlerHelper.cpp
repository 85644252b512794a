// A stand-in for a long-running program (a runner, a script host, an emulator): copied under
// the name of the program it plays, it waits until it is told to stop. Its command line is
// whatever the test gives it. Environment switches:
//   TOLVENOR_IDLER_CHILDREN=N   start N idle children ("sleep infinity")
//   TOLVENOR_IDLER_SPAWN=path   start the program at `path` as a child
// Children die with it; on SIGTERM it ends its children and waits for them first.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t stopping = 0;

void onTerm(int) {
    stopping = 1;
}

pid_t startChild(const char* program, pid_t parent) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::unsetenv("TOLVENOR_IDLER_CHILDREN");
    ::unsetenv("TOLVENOR_IDLER_SPAWN");
    if (program) {
        const char* slash = std::strrchr(program, '/');
        ::execl(program, slash ? slash + 1 : program, static_cast<char*>(nullptr));
    } else {
        ::execl("/bin/sleep", "sleep", "infinity", static_cast<char*>(nullptr));
    }
    ::_exit(127);
}

} // namespace

int main() {
    struct sigaction action {};
    action.sa_handler = onTerm;
    ::sigaction(SIGTERM, &action, nullptr);

    const pid_t self = ::getpid();
    std::vector<pid_t> children;
    if (const char* n = std::getenv("TOLVENOR_IDLER_CHILDREN"))
        for (int i = 0, count = std::atoi(n); i < count; ++i)
            children.push_back(startChild(nullptr, self));
    if (const char* program = std::getenv("TOLVENOR_IDLER_SPAWN"))
        children.push_back(startChild(program, self));

    while (!stopping)
        ::pause();
    for (pid_t child : children)
        if (child > 0) ::kill(child, SIGKILL);
    for (pid_t child : children)
        if (child > 0) ::waitpid(child, nullptr, 0);
    return 0;
}
