// The segmentation of a whole window table: the shared pipeline's plan, its scheduler's fits
// (one per chromosome, spread over threads, a progress note as each ends), and the collected
// segments. The results do not depend on the number of threads.
#ifndef COPYHMM_CLI_SEGMENTATION_H
#define COPYHMM_CLI_SEGMENTATION_H

#include <string>
#include <vector>

#include "progress.h"
#include "pipeline/pipeline.h"

namespace cli {

// trace_paths: per chromosome of the table, the path its fit's trace is appended to
// ("/dev/null" for none). Throws UsageError for an unusable setting (named as the option that
// gives it) and WorkError when the table leaves nothing to fit or a fit fails.
copyhmm::Segmentation segment_genome(const copyhmm::WindowTable &table,
                                     const copyhmm::Settings &settings, int threads,
                                     const std::vector<std::string> &trace_paths,
                                     Progress &progress);

}  // namespace cli

#endif
