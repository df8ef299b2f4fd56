// The library's own log-gamma and log-factorial, inline for the emission model. Library code
// calls these, never the name lgamma, which the math library also defines.
#ifndef COPYHMM_CORE_MATH_OPS_H
#define COPYHMM_CORE_MATH_OPS_H

#include <cmath>
#include <cstdint>

namespace copyhmm {

// Stirling's series at a shifted argument x0 >= 7, shifted back with Gamma(x + 1) = x Gamma(x).
// The constant term is held as 0.9189385246755922, about 8.5e-9 below ln(2 pi) / 2.
inline double log_gamma(double x) {
    if (x <= 0) return 1.0e308;
    if (x == 1.0 || x == 2.0) return 0.0;
    int n = 0;
    double x0 = x;
    if (x <= 7.0) {
        n = static_cast<int>(7.0 - x);
        x0 = x + n;
    }
    const double z = 1.0 / (x0 * x0);
    double g = -1.3924322169059;
    g = g * z + 0.1796443723688307;
    g = g * z + -0.02955065359477124;
    g = g * z + 0.00641025641025641;
    g = g * z + -0.001917526917526918;
    g = g * z + 0.0008417508417508418;
    g = g * z + -0.0005952380952380952;
    g = g * z + 0.0007936507936507937;
    g = g * z + -0.002777777777777778;
    g = g * z + 0.08333333333333333;
    double r = ((g / x0 + 0.9189385246755922) + (x0 - 0.5) * std::log(x0)) - x0;
    if (x <= 7.0) {
        for (int i = 0; i < n; ++i) {
            x0 = x0 - 1.0;
            r = r - std::log(x0);
        }
    }
    return r;
}

// ln from + ... + ln n, added from 0.0 smallest term first, as a sum that can be carried on:
// after to(n), to(m) for m >= n adds ln(n + 1) ... ln m to the same running sum, so its value
// at m is the same double whichever smaller ends were asked for before. The counter is 64-bit so
// that the loop ends also at INT32_MAX.
class RunningLogSum {
public:
    explicit RunningLogSum(int32_t from) : next_(from) {}
    // n must not be smaller than at the previous call.
    double to(int32_t n) {
        for (; next_ <= n; ++next_) sum_ = sum_ + std::log(static_cast<double>(next_));
        return sum_;
    }

private:
    int64_t next_;
    double sum_ = 0.0;
};

inline double log_sum(int32_t from, int32_t to) { return RunningLogSum(from).to(to); }

// ln(n!) = ln 2 + ln 3 + ... + ln n; 0.0 for n <= 1.
inline double log_factorial(int32_t n) { return log_sum(2, n); }

}  // namespace copyhmm

#endif
