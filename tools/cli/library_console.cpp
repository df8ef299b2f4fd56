/*
 * Redirects file descriptor 1 for an object's lifetime, keeping a duplicate of the original to put
 * back.
 */
#include "library_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace cli {

LibraryConsole::LibraryConsole(bool show) {
    std::fflush(stdout);
    const int target = show ? ::dup(STDERR_FILENO) : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (target < 0) return;  // standard output stays as it is
    saved_stdout_ = ::dup(STDOUT_FILENO);
    if (saved_stdout_ >= 0) ::dup2(target, STDOUT_FILENO);
    ::close(target);
}

LibraryConsole::~LibraryConsole() {
    if (saved_stdout_ < 0) return;
    // Flushed while descriptor 1 is still redirected; otherwise buffered text would reach the
    // restored output.
    std::fflush(stdout);
    ::dup2(saved_stdout_, STDOUT_FILENO);
    ::close(saved_stdout_);
}

}  // namespace cli
