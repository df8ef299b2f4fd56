/*
 * Starts a program with posix_spawnp, blocks until it ends and reports the outcome in a
 * ChildResult. SpawnAttributes holds the signal settings and descriptor changes handed to the
 * child, and frees them when run_child returns. Errors are returned, not thrown, so a caller looks
 * at spawn_error first; the other fields are set only when it is 0.
 */
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace cli {

namespace {

// The attributes of the child: an empty signal mask and default handling of the signals the
// program blocks or may ignore.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        // A signal ignored by the parent stays ignored across exec, so without this reset the
        // child would inherit that.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        // The mask and the default set take effect only when their flags are set.
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_adddup2(&actions_, STDERR_FILENO, STDOUT_FILENO);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;

    const posix_spawnattr_t *attr() const { return &attr_; }
    const posix_spawn_file_actions_t *actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildResult run_child(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const SpawnAttributes spawn;
    ChildResult result;
    pid_t pid;
    result.spawn_error =
        posix_spawnp(&pid, args[0], spawn.actions(), spawn.attr(), args.data(), environ);
    if (result.spawn_error != 0) return result;
    int status = 0;
    // A signal handler can interrupt the wait with EINTR; giving up then would leave the child
    // running and unreaped.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            result.spawn_error = errno;
            return result;
        }
    result.exited = WIFEXITED(status);
    // An exit with status 3 gives exited true, code 3, signal 0; death by SIGTERM gives exited
    // false, code 0, signal 15.
    result.code = result.exited ? WEXITSTATUS(status) : 0;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

}  // namespace cli
