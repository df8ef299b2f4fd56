// The sample-to-control scale c0 by maximum likelihood over a mixture of the states.
//
// Given its total N = sample + control, a window's sample count is binomial with success
// probability p_k = c0 K_k / (1 + c0 K_k) in state k, whatever the window's mean depth. The
// mixture weights and c0 are fitted by expectation-maximisation, started from the peak estimate
// (estimate_c0_peak) with half the weight on the normal state, and the normal state must end
// as the commonest.
#include <cmath>

#include <vector>

#include "copyhmm_segment.h"
#include "core/owned.h"
#include "models/c0_peak.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

namespace {

constexpr int kMaxRounds = 500;
constexpr int kNewtonSteps = 50;
constexpr double kTolerance = 1e-12;

double success(double theta, double K) { return std::exp(theta) * K / (1.0 + std::exp(theta) * K); }

// ln of the binomial kernel of (sample, control) under p, given ln p and ln(1 - p) (read only
// where they are finite); -inf when p excludes the counts.
double log_kernel(int sample, int control, double p, double log_p, double log_q) {
    double v = 0.0;
    if (sample > 0) v += p > 0.0 ? sample * log_p : -INFINITY;
    if (control > 0) v += p < 1.0 ? control * log_q : -INFINITY;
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

// The distinct (sample, control) pairs and, per E-step, what each pair gives: the
// responsibility of every state and its term of the log-likelihood, formed once per pair.
struct PairTerms {
    copyhmm::RatioPairs pairs;
    std::vector<double> resp, loglik;
    std::vector<char> entered;
};

// The expected totals of one E-step under p and weight: resp_k, the windows' summed
// responsibilities of state k; S_k and N_k, their sample counts and totals weighted by them.
// loglik receives the mixture's log-likelihood (binomial kernels without their coefficients).
// Returns the number of windows that entered. Each pair's values are formed once and the
// windows' sums taken in window order.
int expected_totals(int n, const int *sample, const int *control, int S, const double *p,
                    const double *weight, double *post, double *resp_k, double *S_k,
                    double *N_k, double &loglik, PairTerms &terms) {
    const copyhmm::RatioPairs &pairs = terms.pairs;
    const std::size_t D = pairs.s.size();
    std::vector<double> log_weight(S), log_p(S), log_q(S);
    for (int k = 0; k < S; ++k) {
        log_weight[k] = weight[k] > 0.0 ? std::log(weight[k]) : 0.0;
        log_p[k] = p[k] > 0.0 ? std::log(p[k]) : 0.0;
        log_q[k] = p[k] < 1.0 ? std::log(1.0 - p[k]) : 0.0;
    }
    for (std::size_t i = 0; i < D; ++i) {
        const int s = pairs.s[i], c = pairs.c[i];
        double top = -INFINITY;
        for (int k = 0; k < S; ++k) {
            post[k] = weight[k] > 0.0 ? log_weight[k] + log_kernel(s, c, p[k], log_p[k], log_q[k])
                                      : -INFINITY;
            if (post[k] > top) top = post[k];
        }
        terms.entered[i] = top != -INFINITY;
        if (!terms.entered[i]) continue;
        double total = 0.0;
        for (int k = 0; k < S; ++k) total += post[k] = std::exp(post[k] - top);
        terms.loglik[i] = top + std::log(total);
        for (int k = 0; k < S; ++k) terms.resp[i * S + k] = post[k] / total;
    }
    for (int k = 0; k < S; ++k) resp_k[k] = S_k[k] = N_k[k] = 0.0;
    loglik = 0.0;
    int used = 0;
    for (int t = 0; t < n; ++t) {
        const std::size_t i = static_cast<std::size_t>(pairs.of_window[t]);
        if (!terms.entered[i]) continue;
        loglik += terms.loglik[i];
        for (int k = 0; k < S; ++k) {
            const double resp = terms.resp[i * S + k];
            resp_k[k] += resp;
            S_k[k] += resp * sample[t];
            N_k[k] += resp * (sample[t] + control[t]);
        }
        ++used;
    }
    return used;
}

struct Mixture {
    using Vector = copyhmm::Owned<double *, free_dvector>;
    explicit Mixture(int S)
        : weight(dvector(S)), post(dvector(S)), resp_k(dvector(S)), S_k(dvector(S)),
          N_k(dvector(S)), p(dvector(S)) {}
    Vector weight, post, resp_k, S_k, N_k, p;
    double loglik = 0.0;
};

// Expectation-maximisation from theta = ln c0 with half the weight on the normal state; returns
// the fitted theta and leaves the fitted weights and log-likelihood in m.
double fit_mixture(int n, const int *sample, const int *control, int S, const double *K,
                   double theta, Mixture &m, PairTerms &terms) {
    for (int k = 0; k < S; ++k) m.weight[k] = k == 1 ? 0.5 : 0.5 / (S - 1);
    m.loglik = -INFINITY;
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int k = 0; k < S; ++k) m.p[k] = success(theta, K[k]);
        const int used = expected_totals(n, sample, control, S, m.p, m.weight, m.post, m.resp_k,
                                         m.S_k, m.N_k, m.loglik, terms);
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
double estimate_c0_states(std::size_t n_windows, const std::int32_t *sample,
                          const std::int32_t *control, const std::vector<double> &K) {
    const double c0 = estimate_c0_peak(n_windows, sample, control);
    const int n = static_cast<int>(n_windows), S = static_cast<int>(K.size());
    if (!std::isfinite(c0) || S < 2) return c0;
    const double *K_vec = K.data();
    Mixture m(S);
    const double peak = std::log(c0);
    double best_theta = peak, best_loglik = -INFINITY;
    bool best_normal = false;
    PairTerms terms{ratio_pairs(n_windows, sample, control), {}, {}, {}};
    terms.resp.resize(terms.pairs.s.size() * static_cast<std::size_t>(S));
    terms.loglik.resize(terms.pairs.s.size());
    terms.entered.resize(terms.pairs.s.size());
    for (int k = 0; k < S; ++k) {
        if (!(K_vec[k] > 0.0)) continue;
        const double theta = fit_mixture(n, sample, control, S, K_vec, peak - std::log(K_vec[k]), m, terms);
        const bool normal = commonest(S, m.weight) == 1;
        if ((normal && !best_normal) || (normal == best_normal && m.loglik > best_loglik)) {
            best_theta = theta;
            best_loglik = m.loglik;
            best_normal = normal;
        }
    }
    return std::exp(best_theta);
}

}  // namespace copyhmm
