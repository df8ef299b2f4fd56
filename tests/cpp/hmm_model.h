// A tiny hidden Markov model for the inference tests: its transition matrices and emission
// table in the library's layouts, the library's forward, backward and posterior results, and the
// same quantities by brute-force enumeration of every state path.
#ifndef COPYHMM_TESTS_HMM_MODEL_H
#define COPYHMM_TESTS_HMM_MODEL_H

#include <cmath>
#include <vector>

#include "test_support.h"

namespace copyhmm_test {

struct TinyModel {
    int S, T;
    Array3 trans;
    ElnMatrix emis;
    ElnMatrix fwd, bwd, post;
    ElnArray3 pair_post;

    TinyModel(int S_, int T_)
        : S(S_), T(T_), trans(S_, S_, T_ - 1), emis(T_, S_), fwd(T_, S_), bwd(T_, S_),
          post(T_, S_), pair_post(S_, S_, T_ - 1) {}

    // Transition matrices of trans_mat_func from rates p (S x S, row by row), r and positions.
    void set_transitions(const std::vector<double> &p, double r, std::vector<double> pos) {
        Matrix rates(S, S);
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) rates[j][k] = p[j * S + k];
        trans_mat_func(S, T, r, rates.m, pos.data(), trans.a);
    }

    // The library's forward, backward, state and pairwise posteriors.
    void infer() {
        elnfwd_mat_func(T, S, nullptr, emis.m, trans.a, fwd.m);
        elnbwd_mat_func(T, S, nullptr, emis.m, trans.a, bwd.m);
        elnP_k_mat_func(T, S, fwd.m, bwd.m, post.m);
        elnP_klt_mat_func(T, S, fwd.m, bwd.m, trans.a, emis.m, pair_post.a);
    }
};

// Brute force over all S^T paths. A path's weight is 1 when it starts in state 1 (else 0),
// times, for every t >= 1, trans[t-1][path[t-1]][path[t]] * exp(emis[t][path[t]]).
struct BruteForce {
    std::vector<std::vector<double>> fwd, bwd, post;
    std::vector<std::vector<std::vector<double>>> pair_post;

    explicit BruteForce(const TinyModel &m) {
        const int S = m.S, T = m.T;
        fwd.assign(T, std::vector<double>(S, 0.0));
        bwd.assign(T, std::vector<double>(S, 0.0));
        post.assign(T, std::vector<double>(S, 0.0));
        pair_post.assign(T > 1 ? T - 1 : 0,
                         std::vector<std::vector<double>>(S, std::vector<double>(S, 0.0)));
        std::vector<int> path(T, 0);
        double total = 0.0;
        for (;;) {
            // step[t] = the factor that observation t adds, prefix[t] = start * steps 1..t.
            std::vector<double> step(T, 1.0);
            for (int t = 1; t < T; ++t)
                step[t] = m.trans[t - 1][path[t - 1]][path[t]] * eexp(m.emis[t][path[t]]);
            const double start = path[0] == 1 ? 1.0 : 0.0;
            double prefix = start;
            for (int t = 0; t < T; ++t) {
                if (t > 0) prefix *= step[t];
                // Count each prefix once: only with the suffix after t all in state 0.
                bool suffix_zero = true;
                for (int u = t + 1; u < T; ++u) suffix_zero = suffix_zero && path[u] == 0;
                if (suffix_zero) fwd[t][path[t]] += prefix;
                // Each suffix once: only with the prefix before t all in state 0.
                bool prefix_zero = true;
                for (int u = 0; u < t; ++u) prefix_zero = prefix_zero && path[u] == 0;
                if (prefix_zero) {
                    double suffix = 1.0;
                    for (int u = t + 1; u < T; ++u) suffix *= step[u];
                    bwd[t][path[t]] += suffix;
                }
            }
            const double weight = prefix;
            total += weight;
            for (int t = 0; t < T; ++t) post[t][path[t]] += weight;
            for (int t = 0; t + 1 < T; ++t) pair_post[t][path[t]][path[t + 1]] += weight;
            int i = T - 1;
            while (i >= 0 && ++path[i] == S) path[i--] = 0;
            if (i < 0) break;
        }
        for (auto &row : post)
            for (double &v : row) v /= total;
        for (auto &mat : pair_post)
            for (auto &row : mat)
                for (double &v : row) v /= total;
    }
};

// An extended logarithm against a plain value: log-zero exactly for 0, else within tol of ln.
inline ::testing::AssertionResult eln_matches(eln_value got, double want, double tol) {
    if (want == 0.0) {
        if (is_log_zero(got)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "want log-zero, got {" << got.numval << ", "
                                             << got.logind << "}";
    }
    if (got.logind != 0)
        return ::testing::AssertionFailure() << "want ln " << want << ", got log-zero";
    if (std::fabs(got.numval - std::log(want)) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want ln " << want << " = " << std::log(want)
                                         << ", got " << got.numval;
}

}  // namespace copyhmm_test

#endif
