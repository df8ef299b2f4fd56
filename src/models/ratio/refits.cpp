// The ratio model's refits of the transition rates and of the decay rate from the expected
// moves, stays and changes per distinct gap (hmm/scaled_chain.h). Across a gap d the chain
// leaves j for k with probability p_jk q, q = 1 - exp(-r d), and stays with 1 - sigma_j q. Each
// objective is the negated expected log-likelihood of the transitions, less the terms that do
// not depend on the searched value, so that it takes one term per distinct gap; a transition
// of probability exactly 0 counts 0.
#include <cmath>

#include "fit/golden_section.h"
#include "fit/search_ranges.h"
#include "hmm/transition_model.h"
#include "models/ratio/refits.h"

namespace copyhmm {

namespace {

// ln(1 - y) for y in [0, 1]; the term is dropped when it is -infinity.
double log_stay(double y) { return y < 1.0 ? std::log1p(-y) : 0.0; }

// Row k with N_kl the expected moves and N_k their sum: the rates are N_kl / x, and the
// objective in x is p_weight N_k / x + N_k ln x - sum_g W_gk ln(1 - q_g N_k / x).
struct RowObjective {
    const ChainExpectations &e;
    int S, k;
    double total, p_weight;
    const std::vector<double> &q;
};

double row_objective(double x, void *context) {
    const auto *o = static_cast<const RowObjective *>(context);
    double stays = 0.0;
    for (std::size_t g = 0; g < o->q.size(); ++g) {
        const double w = o->e.stays[g * o->S + o->k];
        if (w != 0.0) stays += w * log_stay((o->q[g] * o->total) / x);
    }
    return (o->p_weight * o->total) / x + o->total * std::log(x) - stays;
}

// The objective in r with the rates held: -sum_g (C_g ln q_g + sum_j W_gj ln(1 - sigma_j q_g)).
struct DecayObjective {
    const ChainExpectations &e;
    const copyhmm::GapTable &gaps;
    int S;
    std::vector<double> sigma;
};

double decay_objective(double r, void *context) {
    const auto *o = static_cast<const DecayObjective *>(context);
    double sum = 0.0;
    for (int g = 0; g < o->gaps.n_distinct(); ++g) {
        const double q = copyhmm::change_probability(o->gaps.length(g), r);
        double term = 0.0;
        if (q > 0.0 && o->e.changes[g] != 0.0) term += o->e.changes[g] * std::log(q);
        for (int j = 0; j < o->S; ++j) {
            const double w = o->e.stays[static_cast<std::size_t>(g) * o->S + j];
            if (w != 0.0) term += w * log_stay(o->sigma[j] * q);
        }
        sum += term;
    }
    return -sum;
}

}  // namespace

void refit_ratio_row(const ChainExpectations &e, const std::vector<double> &q, int S, int k,
                     double p_weight, double *row) {
    double total = 0.0;
    for (int l = 0; l < S; ++l) {
        row[l] = 0.0;
        if (l != k) total += e.moves[static_cast<std::size_t>(k) * S + l];
    }
    if (!(total > 0.0)) return;
    // The library's bracket: from just above N_k, where the stay probability of the longest gap
    // would reach 0; the normal state's wider.
    const double lo = copyhmm::rate_row_lower_end(total);
    RowObjective o{e, S, k, total, p_weight, q};
    const double x = copyhmm::golden_section_min(lo, copyhmm::rate_row_upper_end(lo, p_weight, k), row_objective, &o,
                                              copyhmm::kRateRowCapWarning);
    for (int l = 0; l < S; ++l)
        if (l != k) row[l] = e.moves[static_cast<std::size_t>(k) * S + l] / x;
}

double refit_ratio_decay(const ChainExpectations &e, const copyhmm::GapTable &gaps, int S,
                         const std::vector<double> &p_mat) {
    DecayObjective o{e, gaps, S, std::vector<double>(S, 0.0)};
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) o.sigma[j] += p_mat[static_cast<std::size_t>(j) * S + k];
    return copyhmm::golden_section_min(0.0, copyhmm::kDecayRateMax, decay_objective, &o, copyhmm::kDecayRateCapWarning);
}

}  // namespace copyhmm
