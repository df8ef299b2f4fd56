/*
 * Passes text to stdio unformatted, so percent signs print literally, and flushes after each
 * write.
 */
#include <cstdio>

#include "core/console.h"

namespace copyhmm {

void console_print(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_error(const char *text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace copyhmm
