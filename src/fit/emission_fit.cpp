// Refit of the emission parameters alpha (over [0, 150]) and beta (over [0, 100]), one held
// while the other is searched. lik_hood_func takes every observation to be in state col;
// alpha_beta_find_func weights each state's log-probability by its posterior. A log-zero term
// counts as 0 in both, not as its placeholder numval.
#include "copyhmm.h"
#include "core/eln_ops.h"
#include "fit/golden_section.h"

namespace {

struct ColumnFit {
    int T, S, col;
    double held;
    int *sample_vec, *control_vec;
    double *K_vec;
    double c0;
};

struct WeightedFit {
    int S, T;
    double held;
    int *sample_vec, *control_vec;
    double *K_vec;
    double c0;
    double **P_k;
};

double column_alpha(double alpha, void *context) {
    const ColumnFit &c = *static_cast<ColumnFit *>(context);
    return lik_hood_func(c.T, c.S, c.col, alpha, c.held, c.sample_vec, c.control_vec, c.K_vec, c.c0);
}

double column_beta(double beta, void *context) {
    const ColumnFit &c = *static_cast<ColumnFit *>(context);
    return lik_hood_func(c.T, c.S, c.col, c.held, beta, c.sample_vec, c.control_vec, c.K_vec, c.c0);
}

double weighted_alpha(double alpha, void *context) {
    const WeightedFit &c = *static_cast<WeightedFit *>(context);
    return alpha_beta_find_func(c.S, c.T, alpha, c.held, c.sample_vec, c.control_vec, c.K_vec,
                                c.c0, c.P_k);
}

double weighted_beta(double beta, void *context) {
    const WeightedFit &c = *static_cast<WeightedFit *>(context);
    return alpha_beta_find_func(c.S, c.T, c.held, beta, c.sample_vec, c.control_vec, c.K_vec,
                                c.c0, c.P_k);
}

constexpr double kAlphaMax = 150;
constexpr double kBetaMax = 100;

}  // namespace

extern "C" {

double lik_hood_func(int n_obs, int n_states, int col, double alpha, double beta, int *sample_vec,
                     int *control_vec, double *K_vec, double c0) {
    eln_value **emis = dstrmatrix(n_obs, n_states);
    eln_emis_prob_func(n_obs, n_states, alpha, beta, sample_vec, control_vec, K_vec, c0, emis);
    double s = 0.0;
    for (int t = 0; t < n_obs; ++t)
        if (emis[t][col].logind != 1) s = s + emis[t][col].numval;
    free_dstrmatrix(emis);
    return -s;
}

double alpha_beta_find_func(int n_states, int n_obs, double alpha, double beta, int *sample_vec,
                            int *control_vec, double *K_vec, double c0, double **P_k) {
    eln_value **emis = dstrmatrix(n_obs, n_states);
    eln_value **terms = dstrmatrix(n_obs, n_states);
    eln_emis_prob_func(n_obs, n_states, alpha, beta, sample_vec, control_vec, K_vec, c0, emis);
    double s = 0.0;
    for (int t = 0; t < n_obs; ++t) {
        for (int l = 0; l < n_states; ++l) {
            terms[t][l] = chmm::elntimes(emis[t][l], P_k[t][l]);
            if (terms[t][l].logind != 1) s = s + terms[t][l].numval;
        }
    }
    free_dstrmatrix(emis);
    free_dstrmatrix(terms);
    return -s;
}

double optimize_lik_hood_alpha(int n_obs, int n_states, int col, double beta, int *sample_vec,
                               int *control_vec, double *K_vec, double c0) {
    ColumnFit context{n_obs, n_states, col, beta, sample_vec, control_vec, K_vec, c0};
    return chmm::golden_section_min(0.0, kAlphaMax, column_alpha, &context,
                                    "too many iterations in finding likhood_alpha, cannot converge!");
}

double optimize_lik_hood_beta(int n_obs, int n_states, int col, double alpha, int *sample_vec,
                              int *control_vec, double *K_vec, double c0) {
    ColumnFit context{n_obs, n_states, col, alpha, sample_vec, control_vec, K_vec, c0};
    return chmm::golden_section_min(0.0, kBetaMax, column_beta, &context,
                                    "too many iterations in finding likhood_beta, cannot converge!");
}

double optimize_alpha(int n_states, int n_obs, double beta, int *sample_vec, int *control_vec,
                      double *K_vec, double c0, double **P_k) {
    WeightedFit context{n_states, n_obs, beta, sample_vec, control_vec, K_vec, c0, P_k};
    return chmm::golden_section_min(0.0, kAlphaMax, weighted_alpha, &context,
                                    "too many iterations in finding alpha, cannot converge!");
}

double optimize_beta(int n_states, int n_obs, double alpha, int *sample_vec, int *control_vec,
                     double *K_vec, double c0, double **P_k) {
    WeightedFit context{n_states, n_obs, alpha, sample_vec, control_vec, K_vec, c0, P_k};
    return chmm::golden_section_min(0.0, kBetaMax, weighted_beta, &context,
                                    "too many iterations in finding beta, cannot converge!");
}

}
