// The ratio model's states, levels and emission: given the window's total N, the sample count is
// beta-binomial about the state's share, mixed with a small part spread evenly over 0 .. N.
#include <cmath>

#include "core/math_ops.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

// Turns copy multipliers into levels, and levels into the log emission of every distinct pair
// under every state. The log-gamma terms are tabulated once per state for each distinct count and
// bin, so a pair then costs a few look-ups. Pairs of a masked bin get the same emission under all
// states and so carry no evidence.
std::vector<double> ratio_model_multipliers() { return {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 0.0}; }

// The mean of tumour and normal copies, weighted by purity; a multiplier of 0 is replaced by
// residual. At purity 0.6, K = 1.5 gives 0.6 * 1.5 + 0.4 = 1.3, and K = 0 with residual 0.05 gives
// 0.43.
std::vector<double> ratio_levels_of(const std::vector<double> &K, double purity, double residual) {
    std::vector<double> level(K.size());
    for (std::size_t k = 0; k < K.size(); ++k) level[k] = purity * (K[k] == 0.0 ? residual : K[k]) + (1.0 - purity);
    return level;
}

namespace {

// ln(exp(x) + exp(y)); the smaller term is dropped when below e^-40 of the larger, where it
// no longer changes the sum.
double log_add(double x, double y) {
    if (x < y) std::swap(x, y);
    const double d = y - x;
    return d < -40.0 ? x : x + std::log(1.0 + std::exp(d));
}

}  // namespace

// Needs v > 0 and c0 * level > 0 for every state, since b divides by v * p.
void ratio_log_emission(const RatioPairs &pairs, const std::vector<double> &level, double c0,
                        double v, std::vector<double> &out, std::vector<double> *regular) {
    const std::size_t S = level.size(), D = pairs.s.size(), B = pairs.bin_shift.size();
    out.resize(D * S);
    if (regular) regular->resize(D * S);
    const double keep = std::log(1.0 - RATIO_OUTLIER_WEIGHT);
    std::vector<double> spread(pairs.n_values.size());
    for (std::size_t j = 0; j < spread.size(); ++j)
        spread[j] = std::log(RATIO_OUTLIER_WEIGHT) - std::log(static_cast<double>(pairs.n_values[j]) + 1.0);
    std::vector<double> gs(pairs.s_values.size()), gc(pairs.c_values.size()), gn(pairs.n_values.size());
    std::vector<double> a(B), b(B), log_beta(B);
    for (std::size_t k = 0; k < S; ++k) {
        for (std::size_t g = 0; g < B; ++g) {
            const double shift = pairs.bin_shift[g];
            // A NaN shift takes the unshifted odds only to keep the tables finite; its pairs are
            // overwritten below.
            const double odds = shift == 0.0 || std::isnan(shift) ? c0 * level[k] : (c0 * level[k]) * std::exp(shift);
            const double p = odds / (1.0 + odds);
            // This choice makes a / (a + b) = p and a + b = 1 / (v p (1 - p)), so for small v the
            // log-odds vary by about v whatever the state's share. With p = 0.6 and v = 0.01, a =
            // 250 and b = 166.7.
            a[g] = 1.0 / (v * (1.0 - p));
            b[g] = 1.0 / (v * p);
            log_beta[g] = (copyhmm::log_gamma(a[g]) + copyhmm::log_gamma(b[g])) - copyhmm::log_gamma(a[g] + b[g]);
        }
        for (std::size_t j = 0; j < gs.size(); ++j) gs[j] = copyhmm::log_gamma(pairs.s_values[j] + a[pairs.s_bin[j]]);
        for (std::size_t j = 0; j < gc.size(); ++j) gc[j] = copyhmm::log_gamma(pairs.c_values[j] + b[pairs.c_bin[j]]);
        for (std::size_t j = 0; j < gn.size(); ++j) {
            const int g = pairs.n_bin[j];
            gn[j] = copyhmm::log_gamma(static_cast<double>(pairs.n_values[j]) + (a[g] + b[g]));
        }
        for (std::size_t i = 0; i < D; ++i) {
            // ln 1 for every state: the window leaves the choice of state to its neighbours.
            if (std::isnan(pairs.bin_shift[pairs.bin[i]])) {
                out[i * S + k] = 0.0;
                if (regular) (*regular)[i * S + k] = 1.0;
                continue;
            }
            const double bb = pairs.log_choose[i] +
                              (((gs[pairs.s_index[i]] + gc[pairs.c_index[i]]) - gn[pairs.n_index[i]]) - log_beta[pairs.bin[i]]);
            out[i * S + k] = log_add(keep + bb, spread[pairs.n_index[i]]);
            // The probability that the count came from the beta-binomial part and not the outlier
            // part; 0.5 when the two terms are equal.
            if (regular) (*regular)[i * S + k] = std::exp((keep + bb) - out[i * S + k]);
        }
    }
}

}  // namespace copyhmm
