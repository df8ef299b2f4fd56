#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/out_of_memory.h"

namespace chmm {

void console_print(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_error(const char *text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void out_of_memory(const char *message) {
    std::fprintf(stderr, "%s, calling exit()\n", message);
    std::exit(1);
}

}  // namespace chmm
