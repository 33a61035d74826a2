/* Run one command and measure it.
 *
 *   runx LIMIT_SECONDS STDIN_FILE COMMAND [ARG...]
 *
 * The command runs in a new session (no controlling terminal, as with
 * setsid), stdin from STDIN_FILE, stdout to /dev/null, stderr kept.  It is
 * killed after LIMIT_SECONDS.  Prints "WALL_SECONDS MAXRSS_KIB EXIT_CODE"
 * (wall time from clock_gettime, peak resident memory from wait4).
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;
static void on_alarm(int sig) { (void)sig; kill(-child, SIGKILL); kill(child, SIGKILL); }

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: runx LIMIT_SECONDS STDIN_FILE COMMAND [ARG...]\n");
        return 2;
    }
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    child = fork();
    if (child < 0) { perror("fork"); return 1; }
    if (child == 0) {
        setsid();
        int in = open(argv[2], O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) { perror("runx: redirect"); _exit(126); }
        close(in); close(out);
        execvp(argv[3], argv + 3);
        perror(argv[3]);
        _exit(127);
    }
    signal(SIGALRM, on_alarm);
    alarm((unsigned)atoi(argv[1]));
    int st;
    struct rusage ru;
    while (wait4(child, &st, 0, &ru) < 0)
        if (errno != EINTR) { perror("wait4"); return 1; }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    int code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    printf("%.6f %ld %d\n", (double)(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9,
           ru.ru_maxrss, code);
    return 0;
}
