/*
 * Writes console text to the C standard streams unless the calling thread's capture takes it
 * first.
 */
#include <cstdio>

#include "core/console.h"
#include "core/console_capture.h"

namespace copyhmm {

void console_print(const char *text) {
    if (console_captured(text, false)) return;
    std::fputs(text, stdout);
    // A note without a line end could otherwise wait in stdout's buffer.
    std::fflush(stdout);
}

void console_error(const char *text) {
    if (console_captured(text, true)) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace copyhmm
