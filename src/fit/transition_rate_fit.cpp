// Refit of one row k of the transition rates: a search of the normaliser x over a bracket that
// starts just above the expected moves out of k (fit/rate_row_objective.h).
#include "copyhmm.h"
#include "core/buffer.h"
#include "fit/fits.h"
#include "fit/golden_section.h"
#include "fit/rate_row_objective.h"
#include "fit/search_ranges.h"
#include "hmm/gap_table.h"

namespace {

// Each call overwrites the objective's logarithm storage, so one objective must not serve two
// threads at once.
void row_objective(const double *x, void *context, double *f) {
    static_cast<copyhmm::RateRowObjective *>(context)->values<copyhmm::kSearchBatch>(x, f);
}

}  // namespace

namespace copyhmm {

namespace {

// With capped null the search prints its warning, else marks it in *capped.
template <class Pairs>
double fit_row(int n_states, const GapTable &gaps, int k, double r, const Pairs &P_klt,
               double p_weight, bool *capped) {
    // Built before the bracket because its total sets the lower end. It keeps a reference to gaps
    // and reads a flat block in place, so both must outlive the search.
    RateRowObjective objective(n_states, gaps, k, r, P_klt, p_weight);
    // Starting from the total N_k keeps the stay probability 1 - q N_k / x from going negative:
    // with N_k = 4 and q = 0.5, x = 4 gives 0.5 and x = 8 gives 0.75.
    const double lo = rate_row_lower_end(objective.total());
    // With p_weight = 0.5 the bracket is 150000 wide, and 10000000000 wider for k = 1.
    const double hi = rate_row_upper_end(lo, p_weight, k);
    if (capped != nullptr)
        return golden_section_min_batched_unprinted(lo, hi, row_objective, &objective, capped);
    return golden_section_min_batched(lo, hi, row_objective, &objective, kRateRowCapWarning);
}

}  // namespace

// Returns the normaliser x, not the rates; the row follows as N_kl / x.
double fit_rate_row(int n_states, const GapTable &gaps, int k, double r, double ***P_klt,
                    double p_weight) {
    return fit_row(n_states, gaps, k, r, P_klt, p_weight, nullptr);
}

double fit_rate_row(int n_states, const GapTable &gaps, int k, double r,
                    const FlatMatrices<const double> &P_klt, double p_weight) {
    return fit_row(n_states, gaps, k, r, P_klt, p_weight, nullptr);
}

// capped must not be null, since null selects the printing search.
double fit_rate_row_unprinted(int n_states, const GapTable &gaps, int k, double r,
                              const FlatMatrices<const double> &P_klt, double p_weight,
                              bool *capped) {
    return fit_row(n_states, gaps, k, r, P_klt, p_weight, capped);
}

}  // namespace copyhmm

extern "C" {

double p_find_llimit_func(int n_states, int n_obs, double *, int k, double, double ***P_klt) {
    copyhmm::Buffer<double> moves(n_states);
    // Five observations have four transitions; none or one leaves no transitions, so the total is
    // 0.
    const int gaps = n_obs > 1 ? n_obs - 1 : 0;
    return copyhmm::rate_row_lower_end(copyhmm::expected_moves(n_states, gaps, k, [P_klt, k](int t, int l) {
        return P_klt[t][k][l];
    }, moves.data()));
}

// x is a divisor in both the move probabilities and the penalty, so it must not be 0.
double p_find_mat_func(int n_states, int n_obs, double x, double *pos_vec, int k, double r,
                       double ***P_klt, double p_weight) {
    const copyhmm::GapTable gaps(n_obs, pos_vec);
    copyhmm::RateRowObjective objective(n_states, gaps, k, r, P_klt, p_weight);
    double value;
    objective.values<1>(&x, &value);
    return value;
}

double optimize_p(int n_states, int n_obs, double *pos_vec, int k, double r, double ***P_klt,
                  double p_weight) {
    // Built once here, then shared by every evaluation of the search.
    const copyhmm::GapTable gaps(n_obs, pos_vec);
    return copyhmm::fit_rate_row(n_states, gaps, k, r, P_klt, p_weight);
}

}
