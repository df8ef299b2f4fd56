// Decoded states collapsed into segments: runs of one state within one chromosome.
#ifndef COPYHMM_PIPELINE_SEGMENTS_H
#define COPYHMM_PIPELINE_SEGMENTS_H

#include <cstddef>
#include <vector>

namespace copyhmm {

struct StateRun {
    int first, last;  // indices of its first and last window
    int state;
    double mean;      // the mean of its windows' log2 ratios, summed in window order
};

// The runs of n windows, in order; equal chrom codes contiguous.
std::vector<StateRun> state_runs(std::size_t n, const int *chrom, const int *state,
                                 const double *log2_ratio);

}  // namespace copyhmm

#endif
