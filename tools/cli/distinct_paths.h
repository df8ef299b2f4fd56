// The library's check that no output replaces an input or another output, refusals as bad use.
#ifndef COPYHMM_CLI_DISTINCT_PATHS_H
#define COPYHMM_CLI_DISTINCT_PATHS_H

#include <string>
#include <vector>

#include "output/distinct_paths.h"

namespace cli {

using NamedFile = copyhmm::NamedFile;

// Throws UsageError, before anything is written, when an output is the same file as an input
// or as an earlier output.
void check_outputs_apart(const std::vector<NamedFile> &inputs,
                         const std::vector<NamedFile> &outputs);

// Throws UsageError when a file that is not a regular one (a pipe, a terminal) is named twice:
// it can be read only once.
void check_streams_once(const std::vector<NamedFile> &inputs);

// The index files htslib may read beside a BAM file: BAM.bai, BAM.csi and, for NAME.bam,
// NAME.bai; each named "OPTION's index".
std::vector<NamedFile> index_files(const NamedFile &bam);

}  // namespace cli

#endif
