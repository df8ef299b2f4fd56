// Series of any size for whole calls, the same for the same seed on every machine: T windows in
// segments of one copy state each, overdispersed control counts from 10 to 109, sample counts
// scaled by the state's copy ratio, coordinates 1 apart, S states with copy ratios 0.5, 1, 1.5,
// ... For tests that need series longer than a fixture, or many different ones.
#ifndef COPYHMM_TESTS_SYNTHETIC_SERIES_H
#define COPYHMM_TESTS_SYNTHETIC_SERIES_H

#include <cstdint>

#include "entry_call.h"

namespace copyhmm_test {

inline CallInputs synthetic_series(int S, int T, uint64_t seed) {
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto next = [&state](uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % n;
    };
    CallInputs c{S, T, 6.5, 0.11, 1.06, 0.02 + 0.002 * static_cast<double>(seed % 8),
                 {}, {}, {}, {}, {}, {}};
    for (int k = 0; k < S; ++k) c.K.push_back(0.5 * (k + 1));
    for (int l = 0; l < S; ++l)
        for (int k = 0; k < S; ++k) c.p_mat.push_back(k == l ? 0.0 : 0.03 + 0.005 * (k + l));
    c.weights.assign(S, 0.0);
    int copy_state = 1;
    for (int t = 0; t < T; ++t) {
        if (next(40) == 0) copy_state = static_cast<int>(next(static_cast<uint32_t>(S)));
        const int control = 10 + static_cast<int>(next(100));
        const int sample =
            static_cast<int>(control * c.K[copy_state] * c.c0) + static_cast<int>(next(21)) - 10;
        c.control.push_back(control);
        c.sample.push_back(sample < 0 ? 0 : sample);
        c.pos.push_back(1000.0 + t);
    }
    return c;
}

}  // namespace copyhmm_test

#endif
