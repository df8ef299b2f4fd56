// The ratio model's states, levels and emission: given the window's total N, the sample count is
// beta-binomial about the state's share, mixed with a small part spread evenly over 0 .. N.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math_ops.h"
#include "core/parallel_for.h"
#include "models/ratio/emission_columns.h"
#include "models/ratio/emission_tables.h"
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

// The terms of one state that depend on a bin or on a value, not on a pair: the beta function's
// shape parameters and ln B(a, b) per bin, ln Gamma of each value plus its shape parameter.
struct RatioStateTerms {
    std::vector<double> a, b, log_beta, gs, gc, gn;
};

namespace {

void state_terms(const RatioPairs &pairs, double level, double c0, double v, RatioStateTerms &t) {
    const std::size_t B = pairs.bin_shift.size();
    t.a.resize(B);
    t.b.resize(B);
    t.log_beta.resize(B);
    for (std::size_t g = 0; g < B; ++g) {
        const double shift = pairs.bin_shift[g];
        const double odds = shift == 0.0 || std::isnan(shift) ? c0 * level : (c0 * level) * std::exp(shift);
        const double p = odds / (1.0 + odds);
        t.a[g] = 1.0 / (v * (1.0 - p));
        t.b[g] = 1.0 / (v * p);
        t.log_beta[g] = (copyhmm::log_gamma(t.a[g]) + copyhmm::log_gamma(t.b[g])) - copyhmm::log_gamma(t.a[g] + t.b[g]);
    }
    t.gs.resize(pairs.s_values.size());
    t.gc.resize(pairs.c_values.size());
    t.gn.resize(pairs.n_values.size());
    for (std::size_t j = 0; j < t.gs.size(); ++j) t.gs[j] = copyhmm::log_gamma(pairs.s_values[j] + t.a[pairs.s_bin[j]]);
    for (std::size_t j = 0; j < t.gc.size(); ++j) t.gc[j] = copyhmm::log_gamma(pairs.c_values[j] + t.b[pairs.c_bin[j]]);
    for (std::size_t j = 0; j < t.gn.size(); ++j) {
        const int g = pairs.n_bin[j];
        t.gn[j] = copyhmm::log_gamma(static_cast<double>(pairs.n_values[j]) + (t.a[g] + t.b[g]));
    }
}

// ln of the outlier part's share of each total: its weight spread evenly over 0 .. N.
std::vector<double> outlier_spread(const RatioPairs &pairs) {
    std::vector<double> spread(pairs.n_values.size());
    for (std::size_t j = 0; j < spread.size(); ++j)
        spread[j] = std::log(RATIO_OUTLIER_WEIGHT) - std::log(static_cast<double>(pairs.n_values[j]) + 1.0);
    return spread;
}

// Pairs first .. last - 1 of the emission of state k into out (and regular).
void state_emission(const RatioPairs &pairs, const RatioStateTerms &t, const std::vector<double> &spread,
                    std::size_t k, std::size_t S, std::size_t first, std::size_t last, double *out,
                    double *regular) {
    const double keep = std::log(1.0 - RATIO_OUTLIER_WEIGHT);
    for (std::size_t i = first; i < last; ++i) {
        if (std::isnan(pairs.bin_shift[pairs.bin[i]])) {
            out[i * S + k] = 0.0;
            if (regular) regular[i * S + k] = 1.0;
            continue;
        }
        const double bb = pairs.log_choose[i] +
                          (((t.gs[pairs.s_index[i]] + t.gc[pairs.c_index[i]]) - t.gn[pairs.n_index[i]]) - t.log_beta[pairs.bin[i]]);
        out[i * S + k] = log_add(keep + bb, spread[pairs.n_index[i]]);
        if (regular) regular[i * S + k] = std::exp((keep + bb) - out[i * S + k]);
    }
}

// Pairs smaller than this are formed on the caller's thread alone.
constexpr int kThreadedPairs = 2048;

// The whole table of every state (and regular) on up to threads threads: each state's terms on
// a thread of their own, then the pairs on blocks; with one thread or few pairs, one state
// after another on the caller's. terms: scratch, one per state when formed on threads. Each
// entry is computed alone, so the table is the same whatever the threads.
void emission_table(const RatioPairs &pairs, const std::vector<double> &level, double c0, double v,
                    const std::vector<double> &spread, std::vector<RatioStateTerms> &terms,
                    std::vector<double> &out, std::vector<double> *regular, int threads) {
    const std::size_t S = level.size(), D = pairs.s.size();
    out.resize(D * S);
    if (regular) regular->resize(D * S);
    double *const shares = regular ? regular->data() : nullptr;
    if (static_cast<int>(D) < kThreadedPairs || threads < 2) {
        if (terms.empty()) terms.resize(1);
        for (std::size_t k = 0; k < S; ++k) {
            state_terms(pairs, level[k], c0, v, terms.front());
            state_emission(pairs, terms.front(), spread, k, S, 0, D, out.data(), shares);
        }
        return;
    }
    terms.resize(S);
    parallel_for(static_cast<int>(S), threads, [&](int k) { state_terms(pairs, level[k], c0, v, terms[k]); });
    for_blocks(static_cast<int>(D), threads, [&](int first, int last) {
        for (std::size_t k = 0; k < S; ++k)
            state_emission(pairs, terms[k], spread, k, S, first, last, out.data(), shares);
    });
}

// Tables kept by a fit at most, and the doubles they may hold together: a short chromosome's
// searches then never form a table twice, a long one's keep the last two (its next round and
// its decoding read the dispersion its search ended on).
constexpr std::size_t kKeptTables = 256, kKeptDoubles = std::size_t(1) << 20;

}  // namespace

void ratio_log_emission(const RatioPairs &pairs, const std::vector<double> &level, double c0,
                        double v, std::vector<double> &out, std::vector<double> *regular,
                        int threads) {
    std::vector<RatioStateTerms> terms;
    emission_table(pairs, level, c0, v, outlier_spread(pairs), terms, out, regular, threads);
}

std::vector<double> ratio_outlier_spread(const RatioPairs &pairs) { return outlier_spread(pairs); }

// As emission_table, each state's column written at a stride of 1.
void ratio_log_emission_columns(const RatioPairs &pairs, const std::vector<double> &level,
                                double c0, double v, const std::vector<double> &spread,
                                const std::vector<double *> &out,
                                const std::vector<double *> &regular, int threads) {
    const std::size_t S = level.size(), D = pairs.s.size();
    std::vector<RatioStateTerms> terms(static_cast<int>(D) < kThreadedPairs || threads < 2 ? 1 : S);
    if (terms.size() == 1) {
        for (std::size_t k = 0; k < S; ++k) {
            state_terms(pairs, level[k], c0, v, terms.front());
            state_emission(pairs, terms.front(), spread, 0, 1, 0, D, out[k], regular[k]);
        }
        return;
    }
    parallel_for(static_cast<int>(S), threads, [&](int k) { state_terms(pairs, level[k], c0, v, terms[k]); });
    for_blocks(static_cast<int>(D), threads, [&](int first, int last) {
        for (std::size_t k = 0; k < S; ++k)
            state_emission(pairs, terms[k], spread, 0, 1, first, last, out[k], regular[k]);
    });
}

RatioEmissionTables::RatioEmissionTables(const RatioPairs &pairs, const std::vector<double> &level,
                                         double c0, int threads)
    : pairs_(pairs),
      level_(level),
      c0_(c0),
      threads_(threads),
      capacity_(std::max<std::size_t>(2, std::min(kKeptTables, kKeptDoubles / std::max<std::size_t>(1, pairs.s.size() * level.size())))),
      spread_(outlier_spread(pairs)) {
    // Both tables of at_both may be kept at once.
    kept_.reserve(capacity_);
}

RatioEmissionTables::~RatioEmissionTables() = default;

RatioEmissionTables::Kept *RatioEmissionTables::slot_of(double v, const Kept *keep, bool &form) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    form = false;
    for (Kept &k : kept_)
        if (k.v_bits == bits) return &k;
    form = true;
    if (kept_.size() < capacity_) {
        kept_.push_back({bits, {}});
        return &kept_.back();
    }
    if (&kept_[next_] == keep) next_ = (next_ + 1) % capacity_;
    Kept *slot = &kept_[next_];
    next_ = (next_ + 1) % capacity_;
    slot->v_bits = bits;
    return slot;
}

const std::vector<double> &RatioEmissionTables::at(double v) {
    bool form;
    Kept *slot = slot_of(v, nullptr, form);
    if (form) emission_table(pairs_, level_, c0_, v, spread_, terms_[0], slot->table, nullptr, threads_);
    return slot->table;
}

void RatioEmissionTables::at_both(const double v[2],
                                  const std::function<void(int, const std::vector<double> &)> &read) {
    bool form[2];
    Kept *slot[2];
    slot[0] = slot_of(v[0], nullptr, form[0]);
    slot[1] = slot_of(v[1], slot[0], form[1]);
    const auto formed = [&](int j) {
        if (form[j]) emission_table(pairs_, level_, c0_, v[j], spread_, terms_[j], slot[j]->table, nullptr, threads_);
    };
    if (slot[1] == slot[0]) {
        // The same dispersion twice: one table, formed once.
        formed(0);
        parallel_for(2, threads_, [&](int j) { read(j, slot[0]->table); });
        return;
    }
    parallel_for(2, threads_, [&](int j) {
        formed(j);
        read(j, slot[j]->table);
    });
}

}  // namespace copyhmm
