// Emission log-probabilities of the Gamma-Poisson model: control ~ Poisson(lambda), sample ~
// Poisson(c0 K_k lambda), lambda ~ Gamma(alpha, beta) integrated out, the pair (0, 0) excluded:
//   ln e(t,k) = alpha ln beta + lgamma(N + alpha) - lgamma(alpha) - N ln(base_k)
//               - ln(base_k^alpha - beta^alpha) + s ln(c0 K_k) - ln s! - ln c!,
//   base_k = c0 K_k + 1 + beta, N = s + c.
#include <cmath>
#include <cstdint>

#include "copyhmm.h"
#include "core/eln_ops.h"
#include "core/math_ops.h"

namespace {

// The 32-bit sum of two counts, wrapping as two's complement.
int32_t total_count(int32_t s, int32_t c) {
    return static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(c));
}

}  // namespace

extern "C" eln_value eln_emis_prob_func(int n_obs, int n_states, double alpha, double beta,
                                        int *sample_vec, int *control_vec, double *K_vec,
                                        double c0, eln_value **eln_emis_mat) {
    if (n_obs <= 0 || n_states <= 0) return chmm::log_one();
    const int T = n_obs;
    const int S = n_states;
    double *log_base = dvector(S);
    double *log_norm = dvector(S);
    for (int k = 0; k < S; ++k) {
        const double base = ((K_vec[k] * c0) + 1.0) + beta;
        log_base[k] = std::log(base);
        log_norm[k] = std::log(std::pow(base, alpha) - std::pow(beta, alpha));
    }
    const double log_gamma_alpha = chmm::log_gamma(alpha);
    const double alpha_log_beta = std::log(beta) * alpha;
    for (int t = 0; t < T; ++t) {
        const int32_t s = sample_vec[t];
        const int32_t c = control_vec[t];
        const double n = static_cast<double>(total_count(s, c));
        const double g = (alpha_log_beta + chmm::log_gamma(n + alpha)) - log_gamma_alpha;
        for (int k = 0; k < S; ++k) {
            const double q = (g - n * log_base[k]) - log_norm[k];
            const eln_value e = chmm::elnpower(c0 * K_vec[k], static_cast<double>(s));
            const double f = chmm::log_factorial(c) + chmm::log_factorial(s);
            eln_emis_mat[t][k] = chmm::elnadd(chmm::elnadd(e, -f), q);
        }
    }
    free_dvector(log_base);
    free_dvector(log_norm);
    return chmm::log_one();
}
