// What a golden-section search returns when every comparison keeps the lower part of its
// bracket (a constant or not-a-number objective): after each iteration the bracket is [lo, b]
// and the candidate a. Replaying a given number of iterations ties a search's result to its
// bracket and its iteration count.
#ifndef COPYHMM_TESTS_FIT_SUPPORT_H
#define COPYHMM_TESTS_FIT_SUPPORT_H

namespace copyhmm_test {

inline double lower_part_candidate(double lo, double hi, int iterations) {
    double step = (hi - lo) * 0.61803;
    double candidate = lo;
    for (int i = 0; i < iterations; ++i) {
        candidate = hi - step;
        hi = lo + step;
        step = (hi - lo) * 0.61803;
    }
    return candidate;
}

}  // namespace copyhmm_test

#endif
