// Refit of the decay rate r over [0, 1] with the transition rates held
// (fit/decay_rate_objective.h).
#include <optional>

#include "copyhmm.h"
#include "fit/decay_rate_objective.h"
#include "fit/fits.h"
#include "fit/golden_section.h"
#include "fit/shared_lanes.h"
#include "fit/search_ranges.h"
#include "hmm/gap_table.h"

namespace {

template <class Pairs>
double fit_decay(int n_states, const copyhmm::GapTable &gaps, double **p_mat, const Pairs &P_klt,
                 int threads) {
    using Objective = copyhmm::DecayRateObjectiveOf<Pairs>;
    // When the logarithms fit in a table, one part does all the work; only the search without
    // tables is split over threads. With S = 2 and 100 transitions, 3 distinct gaps need 12
    // entries and get a table, while 30 need 120 and do not.
    const int parts = Objective::table_lanes(gaps, n_states) > 0 ? 1 : threads;
    // The objective cannot be copied, so each part builds its own in place.
    copyhmm::SharedLanes<Objective> lanes(parts, [&](std::optional<Objective> &part) {
        part.emplace(n_states, gaps, p_mat, P_klt);
    });
    return lanes.minimise(0.0, copyhmm::kDecayRateMax, copyhmm::kDecayRateCapWarning);
}

}  // namespace

namespace copyhmm {

double fit_decay_rate(int n_states, const GapTable &gaps, double **p_mat, double ***P_klt) {
    return fit_decay(n_states, gaps, p_mat, P_klt, 1);
}

double fit_decay_rate(int n_states, const GapTable &gaps, double **p_mat,
                      const FlatMatrices<const double> &P_klt, int threads) {
    return fit_decay(n_states, gaps, p_mat, P_klt, threads);
}

}  // namespace copyhmm

extern "C" {

double r_find_func(int n_states, int n_obs, double r, double **p_mat, double *pos_vec,
                   double ***P_klt) {
    // Declared first because the objective keeps a reference to it. One candidate is evaluated,
    // and the value returned is negated, so smaller is better.
    const copyhmm::GapTable gaps(n_obs, pos_vec);
    copyhmm::DecayRateObjective objective(n_states, gaps, p_mat, P_klt);
    double value;
    objective.values<1>(&r, &value);
    return value;
}

// The search covers the whole range and takes no starting r.
double optimize_r(int n_states, int n_obs, double **p_mat, double *pos_vec, double ***P_klt) {
    const copyhmm::GapTable gaps(n_obs, pos_vec);
    return copyhmm::fit_decay_rate(n_states, gaps, p_mat, P_klt);
}

}
