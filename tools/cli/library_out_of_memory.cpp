// Exhausted memory inside the library unwinds the program like any other failure: the owners of
// its temporary files remove them, and main() reports it.
#include "core/out_of_memory.h"

namespace chmm {

void out_of_memory(const char *message) { throw AllocationFailure(message); }

}  // namespace chmm
