// Runs a command and writes what it cost: its wall time, the user and system CPU time of all its
// threads, in microseconds where GNU time prints hundredths (which, for a run of a fifth of a
// second, moves a ratio of two runs by a tenth), and its peak resident memory.
//   timed OUT COMMAND [ARG...]   writes "WALL_S USER_S SYSTEM_S PEAK_KB" into OUT
// The command keeps the standard streams; its exit status is the status of timed (128 plus the
// signal's number when a signal ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: timed OUT COMMAND [ARG...]\n");
        return 2;
    }
    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "timed: fork: %s\n", std::strerror(errno));
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "timed: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "timed: wait: %s\n", std::strerror(errno));
            return 2;
        }
    }
    const double wall = now() - start;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "timed: %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    std::fprintf(out, "%.6f %.6f %.6f %ld\n", wall, seconds(usage.ru_utime),
                 seconds(usage.ru_stime), usage.ru_maxrss);
    if (std::fclose(out) != 0) return 2;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
