// The fitted windows of a genome (those with a state) in genome order, as the revision of the
// states and the segments read them.
#ifndef COPYHMM_PIPELINE_FITTED_WINDOWS_H
#define COPYHMM_PIPELINE_FITTED_WINDOWS_H

#include <cstddef>
#include <vector>

#include "pipeline/pipeline.h"

namespace copyhmm {

struct FittedWindows {
    std::vector<int> chrom, state;
    std::vector<double> log2_ratio;  // as the outputs give it (fitted_log2_ratio)
    std::vector<double> posterior;   // NaN where the fit gives none
    std::vector<std::size_t> window; // table index
    std::vector<std::size_t> first;  // per job: its first fitted window here (jobs + 1 entries)
};

// fits[j] belongs to plan.jobs[j]; a window with state -1 is left out. On blocks of windows
// over up to threads threads; the same values whatever it is.
FittedWindows fitted_windows(const GenomePlan &plan, const std::vector<ChromosomeFit> &fits,
                             int threads);

}  // namespace copyhmm

#endif
