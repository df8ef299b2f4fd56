// Extended-logarithm arithmetic, inline for the library's inner loops. The exported functions
// of eln.cpp wrap these; library code calls these directly.
#ifndef COPYHMM_CORE_ELN_OPS_H
#define COPYHMM_CORE_ELN_OPS_H

#include <cmath>

#include "copyhmm.h"

namespace copyhmm {

inline eln_value log_zero() { return eln_value{0.1, 1}; }
inline eln_value log_one() { return eln_value{0.0, 0}; }

inline eln_value eln(double x) {
    if (x == 0) return log_zero();
    return eln_value{std::log(x), 0};
}

inline double eexp(eln_value a) {
    if (a.logind == 1) return 0.0;
    return std::exp(a.numval);
}

inline eln_value elnproduct(eln_value a, eln_value b) {
    if (a.logind == 1 || b.logind == 1) return log_zero();
    return eln_value{a.numval + b.numval, 0};
}

// Below this gap d, exp(d) < 2^-53 (exp(-37) is about 8.5e-17), so 1 + exp(d) rounds to 1 and
// ln(1 + exp(d)) is exactly 0.
constexpr double kNegligibleLogGap = -37.0;

// The larger logarithm x plus ln(1 + exp(d)), d <= 0 the gap to the smaller one; a NaN operand
// takes the second branch. Where d is below kNegligibleLogGap the term is 0 and x + 0.0 gives
// the same bits without calling exp and log.
inline double plus_log_one_plus_exp(double x, double d) {
    if (d < kNegligibleLogGap) return x + 0.0;
    return x + std::log(1.0 + std::exp(d));
}

inline eln_value elnsum(eln_value a, eln_value b) {
    if (a.logind == 1 && b.logind == 0) return eln_value{b.numval, 0};
    if (a.logind == 0 && b.logind == 1) return eln_value{a.numval, 0};
    if (a.logind != 0 || b.logind != 0) return log_zero();
    const double x = a.numval;
    const double y = b.numval;
    if (x > y) return eln_value{plus_log_one_plus_exp(x, y - x), 0};
    return eln_value{plus_log_one_plus_exp(y, x - y), 0};
}

inline eln_value elnadd(eln_value a, double c) {
    if (a.logind == 1) return log_zero();
    return eln_value{a.numval + c, 0};
}

inline eln_value elntimes(eln_value a, double c) {
    if (c == 0) return log_one();
    if (a.logind == 1) return log_zero();
    return eln_value{c * a.numval, 0};
}

// x^p with ln x computed beforehand: log_x is read only when p and x are both non-zero.
inline eln_value elnpower_of_log(double x, double log_x, double p) {
    if (p == 0) return log_one();
    if (x == 0) return log_zero();
    return eln_value{log_x * p, 0};
}

inline eln_value elnpower(double x, double p) {
    return elnpower_of_log(x, (p == 0 || x == 0) ? 0.0 : std::log(x), p);
}

}  // namespace copyhmm

#endif
