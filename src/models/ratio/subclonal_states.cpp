#include "models/ratio/subclonal_states.h"

#include <cmath>

#include "core/parallel_for.h"

namespace copyhmm {

namespace {

constexpr int kRounds = 20;
constexpr std::size_t kMostRuns = 2000;  // every k-th interior run beyond them: the test's cost
constexpr double kStartWeight = 0.02;  // of each subclonal state, before the refit
// The cellular fractions of the levels between the rungs at which c0 and purity are read again
// (refit_with_subclonal_states): a copy lost or gained in 30% to 70% of the tumour's cells.
const double kRefitFractions[] = {0.3, 0.4, 0.5, 0.6, 0.7};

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

namespace {

// The chosen reading on K with the subclonal states (or the copy ratios given) appended (into
// with_K), each at a small weight, the weights normalised again.
Reading with_subclonal_start(const std::vector<double> &K, const Reading &chosen,
                             std::vector<double> &with_K,
                             const std::vector<double> &subclonal = ratio_subclonal_multipliers()) {
    with_K = K;
    Reading start = chosen;
    for (double k : subclonal) {
        with_K.push_back(k);
        start.weight.push_back(kStartWeight);
    }
    double sum = 0.0;
    for (double w : start.weight) sum += w;
    for (double &w : start.weight) w /= sum;
    return start;
}

}  // namespace

bool needs_subclonal_states(const Runs &kept, const Runs &interior, const std::vector<double> &K,
                            const Reading &chosen, int threads) {
    const Runs &tested = interior.s.empty() ? kept : interior;
    const RatioPairs pairs =
        pairs_of(tested, (tested.s.size() + kMostRuns - 1) / kMostRuns, threads);
    double n = 0.0;
    for (double m : pairs.count) n += m;
    if (n < 2.0) return false;

    std::vector<double> with_K;
    const Reading start = with_subclonal_start(K, chosen, with_K);
    // The fits without and with the subclonal states, side by side.
    Reading fitted[2];
    parallel_for(2, threads, [&](int with) {
        MixtureData d(pairs, with ? with_K : K, threads);
        fitted[with] = settled(d, with ? start : chosen);
    });
    return fitted[1].loglik - fitted[0].loglik > RATIO_SUBCLONAL_EVIDENCE * std::log(n);
}

Reading refit_with_subclonal_states(const RatioPairs &pairs, const std::vector<double> &K,
                                    const Reading &chosen, int threads) {
    // The fits' two subclonal states sit at a copy changed in half the cells; the genome's
    // subclonal levels lie anywhere between the rungs, and each state's share is fitted on the
    // ladder, so runs at 40% or 60% of the cells taken by the state at 50% would draw c0 and the
    // purity towards the state (40%-event runs read at 50% are a smaller purity's). With a state
    // at every tenth of the cells from 30% to 70% each run at a subclonal level has one near it,
    // and the purity is read from the clonal levels.
    std::vector<double> subclonal;
    for (double f : kRefitFractions) subclonal.push_back(1.0 - f / 2.0);
    for (double f : kRefitFractions) subclonal.push_back(1.0 + f / 2.0);
    std::vector<double> with_K;
    const Reading start = with_subclonal_start(K, chosen, with_K, subclonal);
    MixtureData d(pairs, with_K, threads);
    Reading r = fit_mixture(d, start, Held{false, false}, kRounds);
    r = refine(d, r, Held{false, false});
    return r;
}

std::vector<double> with_subclonal_states(const std::vector<double> &K) {
    std::vector<double> out(K);
    const auto at = !out.empty() && out.back() == 0.0 ? out.end() - 1 : out.end();
    const std::vector<double> &sub = ratio_subclonal_multipliers();
    out.insert(at, sub.begin(), sub.end());
    return out;
}

}  // namespace copyhmm
