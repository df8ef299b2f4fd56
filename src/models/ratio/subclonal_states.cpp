#include "models/ratio/subclonal_states.h"

#include <cmath>

namespace copyhmm {

namespace {

constexpr int kRounds = 20;
constexpr std::size_t kMostRuns = 2000;  // every k-th interior run beyond them: the test's cost
constexpr double kStartWeight = 0.02;  // of each subclonal state, before the refit

// The reading with its weights and dispersion fitted on d, its levels held.
Reading settled(MixtureData &d, Reading r) {
    r = fit_mixture(d, r, Held{true, true}, kRounds);
    r = fit_dispersion(d, r);
    return fit_mixture(d, r, Held{true, true}, kRounds);
}

}  // namespace

const std::vector<double> &ratio_subclonal_multipliers() {
    static const std::vector<double> K = {0.75, 1.25};
    return K;
}

bool needs_subclonal_states(const Runs &kept, const std::vector<double> &K, const Reading &chosen,
                            int threads) {
    const Runs interior = interior_runs(kept);
    const Runs &tested = interior.s.empty() ? kept : interior;
    const RatioPairs pairs =
        pairs_of(tested, (tested.s.size() + kMostRuns - 1) / kMostRuns, threads);
    double n = 0.0;
    for (double m : pairs.count) n += m;
    if (n < 2.0) return false;

    MixtureData whole(pairs, K, threads);
    const Reading without = settled(whole, chosen);

    std::vector<double> with_K(K);
    Reading start = chosen;
    for (double k : ratio_subclonal_multipliers()) {
        with_K.push_back(k);
        start.weight.push_back(kStartWeight);
    }
    double sum = 0.0;
    for (double w : start.weight) sum += w;
    for (double &w : start.weight) w /= sum;
    MixtureData between(pairs, with_K, threads);
    const Reading with = settled(between, start);
    return with.loglik - without.loglik > RATIO_SUBCLONAL_EVIDENCE * std::log(n);
}

std::vector<double> with_subclonal_states(const std::vector<double> &K) {
    std::vector<double> out(K);
    const auto at = !out.empty() && out.back() == 0.0 ? out.end() - 1 : out.end();
    const std::vector<double> &sub = ratio_subclonal_multipliers();
    out.insert(at, sub.begin(), sub.end());
    return out;
}

}  // namespace copyhmm
