// runs N INPUT PROGRAM...: runs each PROGRAM N times, interleaved (one run of
// each in turn, so that they share whatever the machine is doing), each run
// with INPUT opened afresh as standard input and standard output to
// /dev/null, and prints for each program the median wall time of a run in
// microseconds, one line each in the order given. Every run must exit with
// status 0.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 4) {
        (void)std::fputs("usage: runs N INPUT PROGRAM...\n", stderr);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    if (count < 1) {
        (void)std::fputs("runs: N must be a positive number\n", stderr);
        return 2;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, argv[2], O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);

    const auto programs = static_cast<std::size_t>(argc - 3);
    std::vector<std::vector<double>> times(programs);
    for (long i = 0; i < count; ++i) {
        for (std::size_t p = 0; p < programs; ++p) {
            char *program = argv[3 + p];
            char *args[] = {program, nullptr};
            pid_t pid = 0;
            const auto start = std::chrono::steady_clock::now();
            // posix_spawn gives its error back; it does not set errno.
            if (const int error = posix_spawn(&pid, program, &files, nullptr, args, environ); error != 0) {
                (void)std::fprintf(stderr, "runs: %s: %s\n", program, std::strerror(error));
                return 2;
            }
            int status = 0;
            if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                (void)std::fprintf(stderr, "runs: %s failed\n", program);
                return 1;
            }
            const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
            times[p].push_back(spent.count());
        }
    }
    for (auto &t : times) {
        std::sort(t.begin(), t.end());
        const std::size_t mid = t.size() / 2;
        const double median = t.size() % 2 == 1 ? t[mid] : (t[mid - 1] + t[mid]) / 2;
        (void)std::printf("%.1f\n", median);
    }
    posix_spawn_file_actions_destroy(&files);
    return 0;
}
