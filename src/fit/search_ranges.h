// The brackets the parameter searches run over; starting values outside them cannot be reached.
#ifndef COPYHMM_FIT_SEARCH_RANGES_H
#define COPYHMM_FIT_SEARCH_RANGES_H

namespace copyhmm {

constexpr double kAlphaMax = 150;      // alpha over [0, 150]
constexpr double kBetaMax = 100;       // beta over [0, 100]
constexpr double kDecayRateMax = 1.0;  // r over [0, 1]

// The lower end of the bracket of the normaliser of a rate row whose expected moves out sum to
// total: just above it.
inline double rate_row_lower_end(double total) { return 1.0000000000000011e-20 * total + total; }

// The upper end of row k's bracket given its lower end lo. State 1 starts the chain and carries
// the first emission fit: its row gets a wider bracket.
inline double rate_row_upper_end(double lo, double p_weight, int k) {
    double hi = ((1.0 + p_weight) * 100000) + lo;
    if (k == 1) hi = hi + 10000000000.0;
    return hi;
}

// The warnings of the rate-row and decay-rate searches when they stop at their caps.
constexpr const char *kRateRowCapWarning = "too many iterations in finding p's, cannot converge!";
constexpr const char *kDecayRateCapWarning = "too many iterations in finding r, cannot converge!";

}  // namespace copyhmm

#endif
