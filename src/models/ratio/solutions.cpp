// The ratio model's solutions: consequences, plausibility, ranking and warnings (solutions.h).
#include "models/ratio/solutions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace copyhmm {

// Weights are taken relative to their own sum, so they need not add up to 1, but r.weight must
// hold at least K.size() entries in K's order. With K = {1, 0.5, 0} and weights {0.5, 0.25, 0.25},
// copies is 1.25, so the ploidy is 1.25 and the zero share 0.25, too much to be plausible.
LevelSolution solution_of(const Reading &r, const std::vector<double> &K) {
    LevelSolution s;
    s.c0 = r.c0;
    s.purity = r.purity;
    s.log_likelihood = r.loglik;
    double total = 0.0, copies = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        total += r.weight[k];
        copies += r.weight[k] * 2.0 * K[k];
        // Exact comparison: a multiplier such as 0.75 counts towards the ploidy but towards
        // neither share.
        if (K[k] == 0.0) s.zero_share += r.weight[k];
        if (K[k] == 1.0) s.normal_share += r.weight[k];
    }
    // Without weight there is nothing to divide by, and skipping this keeps NaN out of the
    // ranking's comparisons.
    if (total > 0.0) {
        s.ploidy = copies / total;
        s.zero_share /= total;
        s.normal_share /= total;
    }
    s.plausible = s.zero_share <= RATIO_MOST_ZERO_SHARE;
    return s;
}

// Goes through solution_of so that this test and the ranking share one threshold.
bool plausible_reading(const Reading &r, const std::vector<double> &K) {
    return solution_of(r, K).plausible;
}

std::vector<LevelSolution> ranked_solutions(const std::vector<Reading> &readings,
                                            std::size_t chosen_index, const Reading &chosen,
                                            const std::vector<double> &K, std::size_t most) {
    std::vector<LevelSolution> others;
    // The chosen reading's unrefined form is left out, or it would be listed beside its refined
    // one.
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (i != chosen_index) others.push_back(solution_of(readings[i], K));
    std::stable_sort(others.begin(), others.end(),
                     [](const LevelSolution &a, const LevelSolution &b) {
                         // Plausibility outranks likelihood: an implausible reading follows every
                         // plausible one however well it fits. Full ties keep the order of
                         // readings.
                         if (a.plausible != b.plausible) return a.plausible;
                         return a.log_likelihood > b.log_likelihood;
                     });
    std::vector<LevelSolution> out{solution_of(chosen, K)};
    out.front().chosen = true;
    for (const LevelSolution &s : others) {
        // Cutting after the sort drops the lowest ranked. The chosen solution is already in, so it
        // is returned even when most is 0.
        if (out.size() >= most) break;
        out.push_back(s);
    }
    return out;
}

// Returns 0 for empty readings, so the caller must check before indexing.
std::size_t nearest_ploidy(const std::vector<Reading> &readings, double ploidy,
                           const std::vector<double> &K) {
    std::size_t best = 0;
    double best_gap = INFINITY;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const double gap = std::fabs(solution_of(readings[i], K).ploidy - ploidy);
        // For a ploidy of 3, readings at 2.5 and 3.5 tie at a gap of 0.5 and the higher
        // log-likelihood decides.
        if (gap < best_gap || (gap == best_gap && readings[i].loglik > readings[best].loglik)) {
            best = i;
            best_gap = gap;
        }
    }
    return best;
}

namespace {

// Whether `other` is as good an answer as the chosen one: as likely within the margin, of
// another ploidy, and calling clearly more of the genome normal, so that the choice rests on
// more than the commonest level being normal (on plausibility, or on the pure family's
// precedence).
bool close_to(const LevelSolution &chosen, const LevelSolution &other, double margin) {
    // One-sided: a likelier solution always passes. With the chosen at -1000 and a margin of 7,
    // -1006 passes and -1008 does not.
    if (other.log_likelihood < chosen.log_likelihood - margin) return false;
    if (std::fabs(other.ploidy - chosen.ploidy) < RATIO_CLOSE_PLOIDY) return false;
    return other.normal_share >= chosen.normal_share + RATIO_CLOSE_NORMAL_SHARE;
}

std::string reading_text(const LevelSolution &s) {
    char text[160];
    std::snprintf(text, sizeof text, "c0 %.4g, purity %.3g, ploidy %.2f", s.c0, s.purity,
                  s.ploidy);
    return text;
}

}  // namespace

std::vector<std::string> solution_warnings(const std::vector<LevelSolution> &solutions,
                                           double margin, bool rule_chose,
                                           bool purity_estimated) {
    std::vector<std::string> out;
    if (solutions.empty()) return out;
    const LevelSolution &chosen = solutions.front();
    const LevelSolution *close = nullptr;
    // Solutions are ordered by plausibility first, so the likeliest close one need not come first
    // and all are compared. With a given ploidy the loop never runs and close stays null.
    for (std::size_t i = 1; rule_chose && i < solutions.size(); ++i)
        if (close_to(chosen, solutions[i], margin) &&
            (!close || solutions[i].log_likelihood > close->log_likelihood))
            close = &solutions[i];
    if (close) {
        char share[96] = "";
        if (!close->plausible)
            std::snprintf(share, sizeof share, "; it puts %.1f%% of the windows at 0 copies, read as implausible",
                          100.0 * close->zero_share);
        out.push_back("the copy numbers are ambiguous: the reading taken (" + reading_text(chosen) +
                      ") and another (" + reading_text(*close) + share +
                      ") fit the windows about as well; give ploidy (or c0 and purity) to take "
                      "the other");
    }
    // Independent of the ambiguity warning, so both can be returned; a purity that was given is
    // not questioned.
    if (purity_estimated && chosen.purity < RATIO_LOWEST_PURITY + RATIO_PURITY_EDGE) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "purity was read at %.3g, at the edge of its range (lowest %g): the "
                      "windows' levels barely differ, and the copy numbers are unreliable",
                      chosen.purity, RATIO_LOWEST_PURITY);
        out.push_back(text);
    }
    return out;
}

}  // namespace copyhmm
