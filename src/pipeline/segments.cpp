/*
 * Splits the windows into runs in one pass, opening a run wherever the chromosome code or state
 * changes and averaging its log2 ratios.
 */
#include "pipeline/segments.h"

namespace copyhmm {

std::vector<StateRun> state_runs(std::size_t n, const int *chrom, const int *state,
                                 const double *log2_ratio) {
    std::vector<StateRun> runs;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || chrom[i] != chrom[i - 1] || state[i] != state[i - 1]) {
            if (!runs.empty()) runs.back().mean = sum / (runs.back().last - runs.back().first + 1);
            runs.push_back({static_cast<int>(i), static_cast<int>(i), state[i], 0.0});
            sum = 0.0;
        }
        runs.back().last = static_cast<int>(i);
        sum += log2_ratio[i];
    }
    // No later run closes the last one, so its mean is set here; n = 0 leaves none.
    if (!runs.empty()) runs.back().mean = sum / (runs.back().last - runs.back().first + 1);
    return runs;
}

}  // namespace copyhmm
