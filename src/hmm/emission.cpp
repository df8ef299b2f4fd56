// Emission log-probabilities of the Gamma-Poisson model: control ~ Poisson(lambda), sample ~
// Poisson(c0 K_k lambda), lambda ~ Gamma(alpha, beta) integrated out, the pair (0, 0) excluded.
// The formula and its evaluation order are in hmm/emission_model.h.
#include "copyhmm.h"
#include "core/eln_ops.h"
#include "hmm/emission_model.h"

extern "C" eln_value eln_emis_prob_func(int n_obs, int n_states, double alpha, double beta,
                                        int *sample_vec, int *control_vec, double *K_vec,
                                        double c0, eln_value **eln_emis_mat) {
    if (n_obs <= 0 || n_states <= 0) return copyhmm::log_one();
    const copyhmm::EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    copyhmm::fill_emission(data, alpha, beta, eln_emis_mat);
    return copyhmm::log_one();
}
