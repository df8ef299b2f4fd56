// The shared library's answer to exhausted memory: the message on standard error, then exit
// status 1. Hosts that must survive link their own handler in place of this file.
#include <cstdio>
#include <cstdlib>

#include "core/out_of_memory.h"

namespace copyhmm {

void out_of_memory(const char *message) {
    std::fprintf(stderr, "%s, calling exit()\n", message);
    std::exit(1);
}

}  // namespace copyhmm
