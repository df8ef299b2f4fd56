// The library's loop over threads (core/parallel_for.h), for the segmentation layer.
#ifndef COPYHMM_SEGMENT_PARALLEL_FOR_H
#define COPYHMM_SEGMENT_PARALLEL_FOR_H

#include "core/parallel_for.h"

namespace copyhmm {

using chmm::parallel_for;

}  // namespace copyhmm

#endif
