// A cohort's segments in one IGV .seg file: the per-sample .seg files that the seg format
// writes, merged under a single header, one ID per sample, in the order given.
#ifndef COPYHMM_OUTPUT_COHORT_SEG_H
#define COPYHMM_OUTPUT_COHORT_SEG_H

#include <string>
#include <vector>

namespace copyhmm {

// Merges inputs into path (written through a temporary file renamed into place). Each input
// must start with the seg header and hold lines of its six fields; an ID found in two inputs
// is refused, since the samples of the merged file could no longer be told apart. Throws
// std::runtime_error naming the file and line.
void merge_seg_files(const std::vector<std::string> &inputs, const std::string &path);

}  // namespace copyhmm

#endif
