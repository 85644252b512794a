// A stand-in dev server for tests: listens on TCP ports of the given addresses (port 0, so the
// system picks free ones) and waits to be killed.
//
//   tolvenor-test-listener [--spin] [--tag WORD] READY ADDRESS... [--child READY ADDRESS...]
//
// Each process writes its pid and the ports it listens on, blank-separated, to its READY file once
// all its sockets listen (written whole through a rename, so a reader never sees half of it). With
// --child a child process started by this one does the same with its own file and addresses,
// and dies with its parent. --spin keeps one core busy. --tag puts a word in the command line
// (to look like a given tool) and is otherwise ignored.

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int listenOn(const std::string& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    if (address.find(':') != std::string::npos) {
        family = AF_INET6;
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
        a6->sin6_family = AF_INET6;
        if (inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) != 1) return -1;
        length = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
        a4->sin_family = AF_INET;
        if (inet_pton(AF_INET, address.c_str(), &a4->sin_addr) != 1) return -1;
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0)
        return -1;
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    return family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool serve(const std::string& ready, const std::vector<std::string>& addresses) {
    std::string ports = std::to_string(::getpid());
    for (const std::string& a : addresses) {
        const int port = listenOn(a);
        if (port <= 0) return false;
        ports += ' ';
        ports += std::to_string(port);
    }
    const std::string temp = ready + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return false;
    std::fputs(ports.c_str(), f);
    std::fclose(f);
    return std::rename(temp.c_str(), ready.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    // Never outlive the test that started us, and never hold its output pipes open.
    const pid_t starter = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != starter) return 0;
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(devNull, fd);
        if (devNull > 2) ::close(devNull);
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    bool spin = false;
    if (!args.empty() && args[0] == "--spin") {
        spin = true;
        args.erase(args.begin());
    }
    if (args.size() >= 2 && args[0] == "--tag") args.erase(args.begin(), args.begin() + 2);
    std::vector<std::string> own, child;
    bool inChild = false;
    for (const std::string& a : args) {
        if (a == "--child")
            inChild = true;
        else
            (inChild ? child : own).push_back(a);
    }
    if (own.empty()) return 2;
    if (child.size() >= 2) {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) return 3;
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) _exit(0);
            own = child;
            spin = false;
        }
    }
    if (!serve(own[0], std::vector<std::string>(own.begin() + 1, own.end()))) return 4;
    volatile unsigned long counter = 0;
    for (;;) {
        if (spin)
            counter = counter + 1;
        else
            ::pause();
    }
}
