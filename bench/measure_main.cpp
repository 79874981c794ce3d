// tolvik_measure PROGRAM [ARGUMENT...]: runs the program in a process of its own, its standard
// output to /dev/null, and prints its wall time and its peak resident memory as
// "seconds=S peak_rss_bytes=N exit=E". A new process's peak starts from that of the process it
// was forked from, so the benchmark, which holds a large register, starts the program through
// this small one rather than directly.
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double secondsSince(const timespec &start)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvik_measure PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0)
            _exit(127);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage
    {
    };
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 2;
    }
    const double seconds = secondsSince(start);
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("seconds=%.6f peak_rss_bytes=%lld exit=%d\n", seconds,
                (long long)usage.ru_maxrss * 1024, exitCode);
    return 0;
}
