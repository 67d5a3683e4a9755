// runs N INPUT PROGRAM [ARGUMENT...]: runs PROGRAM N times, each with INPUT
// opened afresh as standard input and standard output to /dev/null, and
// prints the mean wall time of a run in microseconds. Every run must exit
// with status 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 4) {
        (void)std::fputs("usage: runs N INPUT PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, argv[2], O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[3], &files, nullptr, argv + 3, environ) != 0) {
            std::perror("runs: posix_spawn");
            return 2;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            (void)std::fprintf(stderr, "runs: %s failed\n", argv[3]);
            return 1;
        }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    (void)std::printf("%.1f\n", spent.count() / static_cast<double>(count));
    posix_spawn_file_actions_destroy(&files);
    return 0;
}
