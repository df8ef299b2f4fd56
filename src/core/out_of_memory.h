// Exhausted memory: the allocator formats its message and hands it to the host's handler, which
// does not return. The shared library's handler prints the message and ends the process; hosts
// that must survive (R, the program) throw AllocationFailure instead, and every owner of library
// memory releases it as the exception passes.
#ifndef COPYHMM_CORE_OUT_OF_MEMORY_H
#define COPYHMM_CORE_OUT_OF_MEMORY_H

#include <cstdio>
#include <new>

namespace copyhmm {

// An allocation that failed; what() is the allocator's message. Holds the text in place, so
// that throwing it needs no further memory.
class AllocationFailure : public std::bad_alloc {
public:
    explicit AllocationFailure(const char *message) {
        std::snprintf(message_, sizeof message_, "%s", message);
    }
    const char *what() const noexcept override { return message_; }

private:
    char message_[192];
};

// message is "<file>, line <line>, <name>():unable to allocate <size> bytes".
[[noreturn]] void out_of_memory(const char *message);

}  // namespace copyhmm

#endif
