// The sample-to-control scale c0 by maximum likelihood over a mixture of the states.
//
// Given its total N = sample + control, a window's sample count is binomial with success
// probability p_k = c0 K_k / (1 + c0 K_k) in state k, whatever the window's mean depth. The
// mixture weights and c0 are fitted by expectation-maximisation, started from the peak estimate
// (copyhmm_estimate_c0) with half the weight on the normal state.
#include <cmath>

#include "copyhmm_segment.h"

namespace {

constexpr int kMaxRounds = 500;
constexpr int kNewtonSteps = 50;
constexpr double kTolerance = 1e-12;

double success(double theta, double K) { return std::exp(theta) * K / (1.0 + std::exp(theta) * K); }

// ln of the binomial kernel of (sample, control) under p; -inf when p excludes the counts.
double log_kernel(int sample, int control, double p) {
    double v = 0.0;
    if (sample > 0) v += p > 0.0 ? sample * std::log(p) : -INFINITY;
    if (control > 0) v += p < 1.0 ? control * std::log(1.0 - p) : -INFINITY;
    return v;
}

// The theta = ln c0 at which the expected score sum_k (S_k - N_k p_k(theta)) is 0, by Newton's
// method from theta.
double solve_theta(int S, const double *K, const double *S_k, const double *N_k, double theta) {
    for (int step = 0; step < kNewtonSteps; ++step) {
        double score = 0.0, slope = 0.0;
        for (int k = 0; k < S; ++k) {
            const double p = success(theta, K[k]);
            score += S_k[k] - N_k[k] * p;
            slope -= N_k[k] * p * (1.0 - p);
        }
        if (!(slope < 0.0)) break;
        const double next = theta - score / slope;
        const bool settled = std::fabs(next - theta) <= kTolerance;
        theta = next;
        if (settled) break;
    }
    return theta;
}

// The expected totals of one E-step under p and weight: resp_k, the windows' summed
// responsibilities of state k; S_k and N_k, their sample counts and totals weighted by them.
// Returns the number of windows that entered.
int expected_totals(int n, const int *sample, const int *control, int S, const double *p,
                    const double *weight, double *post, double *resp_k, double *S_k,
                    double *N_k) {
    for (int k = 0; k < S; ++k) resp_k[k] = S_k[k] = N_k[k] = 0.0;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        double top = -INFINITY;
        for (int k = 0; k < S; ++k) {
            post[k] = weight[k] > 0.0
                          ? std::log(weight[k]) + log_kernel(sample[i], control[i], p[k])
                          : -INFINITY;
            if (post[k] > top) top = post[k];
        }
        if (top == -INFINITY) continue;
        double total = 0.0;
        for (int k = 0; k < S; ++k) total += post[k] = std::exp(post[k] - top);
        for (int k = 0; k < S; ++k) {
            const double resp = post[k] / total;
            resp_k[k] += resp;
            S_k[k] += resp * sample[i];
            N_k[k] += resp * (sample[i] + control[i]);
        }
        ++used;
    }
    return used;
}

}  // namespace

extern "C" void copyhmm_estimate_c0_states(int *n_obs, int *sample, int *control, int *n_states,
                                           double *K_vec, double *c0) {
    copyhmm_estimate_c0(n_obs, sample, control, c0);
    const int n = *n_obs, S = *n_states;
    if (!std::isfinite(c0[0]) || S < 2) return;
    double *weight = dvector(S), *post = dvector(S), *resp_k = dvector(S), *S_k = dvector(S),
           *N_k = dvector(S), *p = dvector(S);
    for (int k = 0; k < S; ++k) weight[k] = k == 1 ? 0.5 : 0.5 / (S - 1);
    double theta = std::log(c0[0]);
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int k = 0; k < S; ++k) p[k] = success(theta, K_vec[k]);
        const int used = expected_totals(n, sample, control, S, p, weight, post, resp_k, S_k, N_k);
        if (used == 0) break;
        for (int k = 0; k < S; ++k) weight[k] = resp_k[k] / used;
        const double next = solve_theta(S, K_vec, S_k, N_k, theta);
        const bool settled = std::fabs(next - theta) <= kTolerance;
        theta = next;
        if (settled) break;
    }
    c0[0] = std::exp(theta);
    free_dvector(weight);
    free_dvector(post);
    free_dvector(resp_k);
    free_dvector(S_k);
    free_dvector(N_k);
    free_dvector(p);
}
