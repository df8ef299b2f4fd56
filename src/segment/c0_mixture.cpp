// The sample-to-control scale c0 by maximum likelihood over a mixture of the states.
//
// Given its total N = sample + control, a window's sample count is binomial with success
// probability p_k = c0 K_k / (1 + c0 K_k) in state k, whatever the window's mean depth. The
// mixture weights and c0 are fitted by expectation-maximisation, started from the peak estimate
// (copyhmm_estimate_c0) with half the weight on the normal state, and the normal state must end
// as the commonest.
#include <cmath>

#include "copyhmm_segment.h"
#include "core/owned.h"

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
// loglik receives the mixture's log-likelihood (binomial kernels without their coefficients).
// Returns the number of windows that entered.
int expected_totals(int n, const int *sample, const int *control, int S, const double *p,
                    const double *weight, double *post, double *resp_k, double *S_k,
                    double *N_k, double &loglik) {
    for (int k = 0; k < S; ++k) resp_k[k] = S_k[k] = N_k[k] = 0.0;
    loglik = 0.0;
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
        loglik += top + std::log(total);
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

struct Mixture {
    using Vector = chmm::Owned<double *, free_dvector>;
    explicit Mixture(int S)
        : weight(dvector(S)), post(dvector(S)), resp_k(dvector(S)), S_k(dvector(S)),
          N_k(dvector(S)), p(dvector(S)) {}
    Vector weight, post, resp_k, S_k, N_k, p;
    double loglik = 0.0;
};

// Expectation-maximisation from theta = ln c0 with half the weight on the normal state; returns
// the fitted theta and leaves the fitted weights and log-likelihood in m.
double fit_mixture(int n, const int *sample, const int *control, int S, const double *K,
                   double theta, Mixture &m) {
    for (int k = 0; k < S; ++k) m.weight[k] = k == 1 ? 0.5 : 0.5 / (S - 1);
    m.loglik = -INFINITY;
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int k = 0; k < S; ++k) m.p[k] = success(theta, K[k]);
        const int used = expected_totals(n, sample, control, S, m.p, m.weight, m.post, m.resp_k,
                                         m.S_k, m.N_k, m.loglik);
        if (used == 0) break;
        for (int k = 0; k < S; ++k) m.weight[k] = m.resp_k[k] / used;
        const double next = solve_theta(S, K, m.S_k, m.N_k, theta);
        const bool settled = std::fabs(next - theta) <= kTolerance;
        theta = next;
        if (settled) break;
    }
    return theta;
}

// The state of largest weight, the lowest on ties.
int commonest(int S, const double *weight) {
    int best = 0;
    for (int k = 1; k < S; ++k)
        if (weight[k] > weight[best]) best = k;
    return best;
}

}  // namespace

// The tallest peak of the log ratios may belong to any state, so the fit is started once for
// each state k with a positive multiplier, taking the peak's windows to be in k (c0 = peak / K_k).
// Of the fits whose commonest state is the normal one, the likeliest wins; if there is none,
// the likeliest of all. Ties go to the lower k.
extern "C" void copyhmm_estimate_c0_states(int *n_obs, int *sample, int *control, int *n_states,
                                           double *K_vec, double *c0) {
    copyhmm_estimate_c0(n_obs, sample, control, c0);
    const int n = *n_obs, S = *n_states;
    if (!std::isfinite(c0[0]) || S < 2) return;
    Mixture m(S);
    const double peak = std::log(c0[0]);
    double best_theta = peak, best_loglik = -INFINITY;
    bool best_normal = false;
    for (int k = 0; k < S; ++k) {
        if (!(K_vec[k] > 0.0)) continue;
        const double theta = fit_mixture(n, sample, control, S, K_vec, peak - std::log(K_vec[k]), m);
        const bool normal = commonest(S, m.weight) == 1;
        if ((normal && !best_normal) || (normal == best_normal && m.loglik > best_loglik)) {
            best_theta = theta;
            best_loglik = m.loglik;
            best_normal = normal;
        }
    }
    c0[0] = std::exp(best_theta);
}
