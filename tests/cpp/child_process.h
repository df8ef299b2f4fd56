// Runs a piece of code in a forked child process and reports how the child ended and what it
// wrote on standard error: for behaviour that ends the process, or that must end in bounded time.
#ifndef COPYHMM_TESTS_CHILD_PROCESS_H
#define COPYHMM_TESTS_CHILD_PROCESS_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace copyhmm_test {

struct ChildOutcome {
    bool exited = false;  // ended through exit; otherwise killed by a signal
    int exit_status = -1;
    int signal = 0;
    std::string stderr_text;
};

// Runs body() in a child whose standard error goes to a pipe. The child is killed by SIGALRM
// after timeout_seconds; when body returns the child ends with status 0 without running exit
// handlers.
template <typename Body>
ChildOutcome run_in_child(Body body, unsigned timeout_seconds) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) return outcome;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        alarm(timeout_seconds);
        body();
        _exit(0);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) outcome.stderr_text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exited = WIFEXITED(status);
    if (outcome.exited) outcome.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

}  // namespace copyhmm_test

#endif
