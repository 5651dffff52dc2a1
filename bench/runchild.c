/* Runs one program and reports what it alone took:
 *   runchild PROGRAM [ARG...]
 * prints "STATUS WALL_NS MAXRSS_KIB CPU_NS FAULTS" on stdout once the
 * program has ended, its own output going to /dev/null. STATUS is its exit
 * status, or 128 + the signal that ended it; CPU_NS its user and system
 * time; FAULTS its page faults (minor and major).
 *
 * A process's peak memory carries over the peak of the process it was
 * forked from, through exec. Started straight from the Python benchmark,
 * every program would count the interpreter's own 10 MiB or more; started
 * from this small program, it counts about a megabyte, the same for all.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char *argv[])
{
    if (argc < 2) {
        fprintf(stderr, "usage: runchild PROGRAM [ARG...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const long long start = now_ns();
    pid_t child;
    const int failed = posix_spawnp(&child, argv[1], &actions, NULL, argv + 1, environ);
    if (failed) {
        fprintf(stderr, "runchild: %s cannot be started\n", argv[1]);
        return 2;
    }
    int status;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        perror("runchild: wait4");
        return 2;
    }
    const long long wall = now_ns() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL
                        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
    printf("%d %lld %ld %lld %ld\n", code, wall, usage.ru_maxrss, cpu, usage.ru_minflt + usage.ru_majflt);
    return 0;
}
