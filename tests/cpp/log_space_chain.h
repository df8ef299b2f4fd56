// A direct forward-backward in logarithms (long double) over the distance-dependent chain of
// hmm/transition_model.h, first window's states equally likely or as if a lead window in a
// given state lay a given gap before it: the reference that the
// scaled-probability chain and the refits that read it are checked against.
#ifndef COPYHMM_TESTS_LOG_SPACE_CHAIN_H
#define COPYHMM_TESTS_LOG_SPACE_CHAIN_H

#include <cmath>
#include <utility>
#include <vector>

namespace copyhmm_test {

// A chain's inputs: each window's emission row and position, ln emission per row [i * S + k],
// the rates [j * S + k] (diagonal 0) and the decay rate.
struct ChainCase {
    int S = 0;
    std::vector<int> row_of;
    std::vector<double> pos, log_f, p_mat;
    double r = 0;
    int lead_state = -1;  // none: the first window's states equally likely
    double lead_gap = 0;
    int n() const { return static_cast<int>(row_of.size()); }
};

struct LogSpacePosteriors {
    long double log_likelihood;
    std::vector<long double> xi;     // [(t * S + j) * S + k], gap t from window t to t + 1
    std::vector<long double> gamma;  // [t * S + k]
};

inline long double log_sum(long double a, long double b) {
    if (a < b) std::swap(a, b);
    return b == -INFINITY ? a : a + std::log1p(std::exp(b - a));
}

// ln of the transition j -> k across a gap of length d.
inline long double log_transition_over(const ChainCase &c, long double d, int j, int k) {
    const int S = c.S;
    long double sigma = 0;
    for (int l = 0; l < S; ++l) sigma += c.p_mat[j * S + l];
    const long double q = 1.0L - std::exp(-static_cast<long double>(c.r) * d);
    return std::log(j == k ? 1.0L - sigma * q : c.p_mat[j * S + k] * q);
}

// ln of the transition j -> k across gap t.
inline long double log_transition(const ChainCase &c, int t, int j, int k) {
    return log_transition_over(c, c.pos[t + 1] - c.pos[t], j, k);
}

// ln of the first window's probability of state k.
inline long double log_start(const ChainCase &c, int k) {
    if (c.lead_state < 0) return std::log(1.0L / c.S);
    return log_transition_over(c, c.lead_gap, c.lead_state, k);
}

inline LogSpacePosteriors log_space_posteriors(const ChainCase &c) {
    const int S = c.S, N = c.n();
    auto lf = [&](int t, int k) { return static_cast<long double>(c.log_f[c.row_of[t] * S + k]); };
    std::vector<long double> a(N * S), b(N * S);
    for (int k = 0; k < S; ++k) a[k] = log_start(c, k) + lf(0, k);
    for (int t = 1; t < N; ++t)
        for (int k = 0; k < S; ++k) {
            long double acc = -INFINITY;
            for (int j = 0; j < S; ++j) acc = log_sum(acc, a[(t - 1) * S + j] + log_transition(c, t - 1, j, k));
            a[t * S + k] = acc + lf(t, k);
        }
    for (int k = 0; k < S; ++k) b[(N - 1) * S + k] = 0;
    for (int t = N - 2; t >= 0; --t)
        for (int j = 0; j < S; ++j) {
            long double acc = -INFINITY;
            for (int k = 0; k < S; ++k)
                acc = log_sum(acc, log_transition(c, t, j, k) + lf(t + 1, k) + b[(t + 1) * S + k]);
            b[t * S + j] = acc;
        }
    LogSpacePosteriors ref;
    ref.log_likelihood = -INFINITY;
    for (int k = 0; k < S; ++k) ref.log_likelihood = log_sum(ref.log_likelihood, a[(N - 1) * S + k]);
    for (int t = 0; t < N; ++t)
        for (int k = 0; k < S; ++k) ref.gamma.push_back(std::exp(a[t * S + k] + b[t * S + k] - ref.log_likelihood));
    for (int t = 0; t + 1 < N; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k)
                ref.xi.push_back(std::exp(a[t * S + j] + log_transition(c, t, j, k) + lf(t + 1, k) +
                                          b[(t + 1) * S + k] - ref.log_likelihood));
    return ref;
}

}  // namespace copyhmm_test

#endif
