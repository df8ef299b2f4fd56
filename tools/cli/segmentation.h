// The segmentation of a whole window table: the shared default rules of copyhmm_segment.h
// applied to the genome, then one library call per chromosome, chromosomes spread over threads.
// The results do not depend on the number of threads.
#ifndef COPYHMM_CLI_SEGMENTATION_H
#define COPYHMM_CLI_SEGMENTATION_H

#include <optional>
#include <string>
#include <vector>

#include "progress.h"
#include "window_table.h"

namespace cli {

struct SegmentSettings {
    std::vector<double> multipliers;  // empty: the default states
    std::optional<double> c0;         // none: estimated from the windows
    int threads = 1;
    // Per chromosome, the path its trace log is appended to ("/dev/null" for none).
    std::vector<std::string> trace_paths;
};

struct ChromosomeFit {
    int n_windows = 0, n_dropped = 0;
    bool fitted = false;  // false when every window of the chromosome was dropped
    int n_iter = 0;
    double alpha_beta_diff = 0, alpha = 0, beta = 0, r = 0;
};

struct Segment {
    int chrom;        // index into the table's chromosomes
    int first, last;  // indices of its first and last window within that chromosome
    int n_windows;    // its windows that were segmented (dropped ones not counted)
    int state;
    double mean_log2_ratio;
};

struct GenomeSegmentation {
    std::vector<double> multipliers;
    double c0 = 0;
    bool c0_estimated = false;
    double unit = 0, alpha_start = 0, beta_start = 0, r_start = 0;
    // Per chromosome and window, in table order: the state (-1 for a dropped window) and the
    // log2 ratio (computed for every window).
    std::vector<std::vector<int>> state;
    std::vector<std::vector<double>> log2_ratio;
    std::vector<ChromosomeFit> fits;
    std::vector<Segment> segments;
};

// Throws UsageError for unusable settings (fewer than 2 states, state 1 not at multiplier 1)
// and WorkError when the table leaves nothing to fit or a call is refused.
GenomeSegmentation segment_genome(const std::vector<ChromWindows> &table,
                                  const SegmentSettings &settings, Progress &progress);

}  // namespace cli

#endif
