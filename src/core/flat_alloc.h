// Flat blocks of n elements counted in 64 bits, for the per-window tables of one call (n may
// pass the int range of the exported allocators). They come from the checked allocator, whose
// failure message names the vector allocator of the element kind; release them with std::free.
#ifndef COPYHMM_CORE_FLAT_ALLOC_H
#define COPYHMM_CORE_FLAT_ALLOC_H

#include <cstdint>

#include "copyhmm.h"

namespace copyhmm {

double *flat_dvector(uint64_t n);
eln_value *flat_dstrvector(uint64_t n);

}  // namespace copyhmm

#endif
