// The program's side of the library's hooks. Console text goes to standard output, which a
// LibraryConsole sends to standard error or nowhere; each note of a fit (a search stopped at its
// cap) gets a line of its own. Exhausted memory inside the library unwinds the program like any
// other failure: the owners of its temporary files remove them, and main() reports it.
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/out_of_memory.h"

namespace copyhmm {

void console_print(const char *text) {
    const std::size_t n = std::strlen(text);
    std::fprintf(stdout, n > 0 && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    std::fflush(stdout);
}

void console_error(const char *text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void out_of_memory(const char *message) { throw AllocationFailure(message); }

}  // namespace copyhmm
