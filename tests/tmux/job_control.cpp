// Runs a program as an interactive shell runs a foreground job: in its own process group, given
// the terminal, so that SIGTSTP really stops it (a job of a non-interactive shell is in an
// orphaned group, where the kernel discards stop signals). A stop is written to STOPFILE and
// the shell takes the terminal back; SIGUSR1 is "fg": the job gets the terminal and SIGCONT.
// Usage: job_control STOPFILE PROGRAM [ARGS...]. Exits with the job's status, 128 + signal.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

volatile sig_atomic_t fg_requested = 0;

void on_usr1(int) { fg_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: job_control STOPFILE PROGRAM [ARGS...]\n");
        return 2;
    }
    std::signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal over from the background too
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        std::signal(SIGTTOU, SIG_DFL);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(pid, pid);
    tcsetpgrp(STDIN_FILENO, pid);
    struct sigaction usr1 {};
    usr1.sa_handler = on_usr1;
    sigaction(SIGUSR1, &usr1, nullptr);  // no SA_RESTART: waitpid returns to act on it

    for (;;) {
        if (fg_requested) {
            fg_requested = 0;
            tcsetpgrp(STDIN_FILENO, pid);
            kill(-pid, SIGCONT);
        }
        int status = 0;
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            return 2;
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            if (FILE* f = std::fopen(argv[1], "a")) {
                std::fprintf(f, "stopped %d\n", WSTOPSIG(status));
                std::fclose(f);
            }
            continue;
        }
        tcsetpgrp(STDIN_FILENO, getpgrp());
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
}
