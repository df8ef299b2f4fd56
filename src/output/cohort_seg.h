// A cohort's segments in one IGV .seg file: the per-sample .seg files that the seg format
// writes, merged under a single header, one ID per sample, in the order given.
#ifndef COPYHMM_OUTPUT_COHORT_SEG_H
#define COPYHMM_OUTPUT_COHORT_SEG_H

#include <string>
#include <vector>

#include "output/atomic_file.h"

namespace copyhmm {

// Merges inputs into path through an AtomicFile, watcher told of its temporary file. Each input
// must start with the seg header and hold lines of its six fields; an ID found in two inputs
// is refused, since the samples of the merged file could no longer be told apart. Throws
// std::runtime_error naming the file and line, AtomicFileError when path cannot be written.
void merge_seg_files(const std::vector<std::string> &inputs, const std::string &path,
                     TemporaryFileWatcher *watcher = nullptr);

}  // namespace copyhmm

#endif
