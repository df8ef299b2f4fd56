// Refit of the decay rate r over [0, 1] with the transition rates held: the objective is the
// negated expected log-likelihood of every transition, stays included. A transition probability
// of exactly 0 contributes 0, as the row refit counts it, so that a zero rate or a zero-length
// gap does not make the objective non-finite.
#include <cmath>

#include "copyhmm.h"
#include "fit/golden_section.h"

namespace {

struct DecayFit {
    int S, T;
    double **p_mat;
    double *pos_vec;
    double ***P_klt;
};

double decay_objective(double r, void *context) {
    const DecayFit &c = *static_cast<DecayFit *>(context);
    return r_find_func(c.S, c.T, r, c.p_mat, c.pos_vec, c.P_klt);
}

}  // namespace

extern "C" {

double r_find_func(int n_states, int n_obs, double r, double **p_mat, double *pos_vec,
                   double ***P_klt) {
    const int S = n_states;
    // A series of fewer than two windows has no gaps (n_obs - 1 would overflow at INT32_MIN).
    const int gaps = n_obs > 1 ? n_obs - 1 : 0;
    double ***trans = darray(S, S, gaps);
    double ***terms = darray(S, S, gaps);
    trans_mat_func(n_states, n_obs, r, p_mat, pos_vec, trans);
    double s = 0.0;
    for (int t = 0; t < gaps; ++t) {
        for (int k = 0; k < S; ++k) {
            for (int l = 0; l < S; ++l) {
                const double p = trans[t][k][l];
                terms[t][k][l] = (p == 0) ? 0.0 : std::log(p) * P_klt[t][k][l];
                s = s + terms[t][k][l];
            }
        }
    }
    free_darray(trans);
    free_darray(terms);
    return -s;
}

double optimize_r(int n_states, int n_obs, double **p_mat, double *pos_vec, double ***P_klt) {
    DecayFit context{n_states, n_obs, p_mat, pos_vec, P_klt};
    return chmm::golden_section_min(0.0, 1.0, decay_objective, &context,
                                    "too many iterations in finding r, cannot converge!");
}

}
