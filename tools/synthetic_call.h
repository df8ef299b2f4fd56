// A synthetic whole call of any size, the same for the same seed on every machine: a series of
// T windows in segments of one copy state each, overdispersed control counts from 10 to 109,
// sample counts scaled by the state's copy ratio, coordinates 1 apart, S states with copy ratios
// 0.5, 1, 1.5, ...
// Used by the tests and benchmarks that need series larger than a fixture.
#ifndef COPYHMM_TOOLS_SYNTHETIC_CALL_H
#define COPYHMM_TOOLS_SYNTHETIC_CALL_H

#include <cstdint>
#include <string>
#include <vector>

#include "copyhmm.h"

namespace chmm_tools {

struct CallInputs {
    int S = 0, T = 0;
    double alpha = 0, beta = 0, c0 = 0, r = 0;
    std::vector<int> sample, control;
    std::vector<double> pos, K, p_mat, weights;
};

struct CallOutputs {
    int n_iter = -1;
    double alpha_beta_diff = 0, alpha = 0, beta = 0, r = 0;
    std::vector<int> states;
};

inline CallInputs synthetic_call(int S, int T, uint64_t seed) {
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto next = [&state](uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % n;
    };
    CallInputs c;
    c.S = S;
    c.T = T;
    c.alpha = 6.5;
    c.beta = 0.11;
    c.c0 = 1.06;
    c.r = 0.02 + 0.002 * static_cast<double>(seed % 8);
    for (int k = 0; k < S; ++k) c.K.push_back(0.5 * (k + 1));
    for (int l = 0; l < S; ++l)
        for (int k = 0; k < S; ++k) c.p_mat.push_back(k == l ? 0.0 : 0.03 + 0.005 * (k + l));
    c.weights.assign(S, 0.0);
    int copy_state = 1;
    for (int t = 0; t < T; ++t) {
        if (next(40) == 0) copy_state = static_cast<int>(next(static_cast<uint32_t>(S)));
        const int control = 10 + static_cast<int>(next(100));
        const int sample = static_cast<int>(control * c.K[copy_state] * c.c0) + static_cast<int>(next(21)) - 10;
        c.control.push_back(control);
        c.sample.push_back(sample < 0 ? 0 : sample);
        c.pos.push_back(1000.0 + t);
    }
    return c;
}

// One whole call on a copy of the inputs, its trace log appended to log_path.
inline CallOutputs run_call(CallInputs c, const std::string &log_path) {
    CallOutputs out;
    out.states.assign(c.T, -1);
    double reserved = 0;
    std::string path = log_path;
    char *log_file = &path[0];
    CNV_HMM_func_1(&c.S, &c.T, &c.alpha, &c.beta, c.sample.data(), c.control.data(), &reserved,
                   &reserved, c.pos.data(), c.K.data(), &c.c0, out.states.data(), &reserved, &c.r,
                   c.p_mat.data(), c.weights.data(), &out.n_iter, &out.alpha_beta_diff,
                   &out.alpha, &out.beta, &out.r, &log_file);
    return out;
}

}  // namespace chmm_tools

#endif
