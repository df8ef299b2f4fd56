// Generated series for the benchmarks: a case (tools/case_file.h) of T windows and S states.
//
// Windows are one unit apart, with a larger gap (5, 20, 100 or 1000 units) after about one window
// in 200. A hidden copy-number path of geometric segments (mean 400 windows, mostly state 1) sets
// each window's multiplier K = 0.5 (k + 1); the control count is Poisson(lambda), the sample
// count Poisson(c0 K lambda), lambda Gamma-distributed around the mean depth. Features:
//   zeros         about 2 % of windows with both counts 0 and 2 % with a sample count of 0
//   repeats       about 3 % of windows at the coordinate of the window before
//   weights       non-zero transition-rate weights
//   zero-state    state 0 has multiplier 0
//   diagonal      a starting rate matrix with a non-zero diagonal
//   irregular     every step of one unit lengthened by a random fraction, so that gaps rarely
//                 repeat
#ifndef COPYHMM_BENCH_SERIES_H
#define COPYHMM_BENCH_SERIES_H

#include <cstdint>

#include "case_file.h"

namespace series {

struct Features {
    bool zeros = false, repeats = false, weights = false, zero_state = false, diagonal = false,
         irregular = false;
};

// Sets the feature named word; false for an unknown name.
bool parse_feature(const char *word, Features &f);

// The same seed gives the same series.
case_file::Case generate(int T, int S, double depth, uint64_t seed, const Features &f);

}  // namespace series

#endif
