#include "models/ratio/amplified_states.h"

#include <algorithm>
#include <cmath>

#include "models/ratio/subclonal_states.h"

namespace copyhmm {

namespace {

// A window's ratio of sample to control reads, in units of the normal ratio c0.
double observed_ratio(int s, int c, double c0) {
    return (static_cast<double>(s) + 0.5) / (c0 * (static_cast<double>(c) + 0.5));
}

double level_of(double K, double purity) { return purity * K + (1.0 - purity); }

// The highest ratio that RATIO_AMPLIFIED_RUN neighbouring windows of one chromosome all reach;
// 0 without such a run.
double highest_run_ratio(const std::vector<int> &chrom, const std::vector<int> &sample,
                         const std::vector<int> &control, double c0) {
    double best = 0.0;
    for (std::size_t i = 0; i + RATIO_AMPLIFIED_RUN <= chrom.size(); ++i) {
        double low = HUGE_VAL;
        bool one_chromosome = true;
        for (int j = 0; j < RATIO_AMPLIFIED_RUN; ++j) {
            one_chromosome = one_chromosome && chrom[i + j] == chrom[i];
            low = std::min(low, observed_ratio(sample[i + j], control[i + j], c0));
        }
        if (one_chromosome) best = std::max(best, low);
    }
    return best;
}

}  // namespace

const std::vector<double> &ratio_amplified_multipliers() {
    static const std::vector<double> K = {7.0, 10.0, 14.0, 20.0, 28.0};
    return K;
}

std::vector<double> ratio_states_for_data(const std::vector<double> &given_K,
                                          const GenomeLevels &levels,
                                          const std::vector<int> &chrom,
                                          const std::vector<int> &sample,
                                          const std::vector<int> &control) {
    if (!(levels.c0 > 0.0) || given_K.empty()) return given_K;
    const std::vector<double> K = levels.subclonal ? with_subclonal_states(given_K) : given_K;
    const double top = *std::max_element(K.begin(), K.end());
    const double run = highest_run_ratio(chrom, sample, control, levels.c0);
    // A high state is added when the highest run lies beyond the geometric middle of its level
    // and the level of the state below it, so that noise about the top state adds none.
    std::vector<double> added;
    double below = top;
    for (double high : ratio_amplified_multipliers()) {
        if (high <= top) continue;
        const double middle = std::sqrt(level_of(below, levels.purity) * level_of(high, levels.purity));
        if (run <= middle) break;
        added.push_back(high);
        below = high;
    }
    if (added.empty()) return K;
    std::vector<double> out(K);
    const auto at = out.back() == 0.0 ? out.end() - 1 : out.end();
    out.insert(at, added.begin(), added.end());
    return out;
}

}  // namespace copyhmm
