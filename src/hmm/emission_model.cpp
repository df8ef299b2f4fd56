/*
 * Evaluates the emission model in two stages. The EmissionData constructor does the work that
 * depends on the counts and scales alone, numbering the distinct totals and storing a sample term
 * per observation and state. EmissionTerms::set then fills Q per distinct total for one (alpha,
 * beta), and entry() adds the two. A new candidate therefore costs work per distinct total rather
 * than per observation, but set must run before entries of its lane and states are read.
 */
#include "hmm/emission_model.h"

#include <cmath>

#include "core/distinct.h"
#include "core/eln_ops.h"
#include "core/math_ops.h"

namespace copyhmm {

namespace {

// The 32-bit sum of two counts, wrapping as two's complement.
int32_t total_count(int32_t s, int32_t c) {
    // Added as unsigned because overflow of a signed sum is undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(c));
}

int count_or_zero(int n) { return n < 0 ? 0 : n; }

}  // namespace

EmissionData::EmissionData(int n_obs, int n_states, const int32_t *sample_vec,
                           const int32_t *control_vec, const double *K_vec, double c0)
    : T_(count_or_zero(n_obs)),
      S_(count_or_zero(n_states)),
      totals_(T_),
      n_totals_(0),
      total_index_(T_),
      scale_(S_),
      sample_term_(static_cast<int64_t>(T_) * S_) {
    // T_ and S_ are declared first in the class, so they are ready when the buffers above take
    // their sizes from them.
    for (int t = 0; t < T_; ++t) totals_[t] = total_count(sample_vec[t], control_vec[t]);
    // At most T_ distinct totals, and T_ is an int.
    n_totals_ = static_cast<int>(sort_distinct(totals_.data(), T_));
    // The totals are summed again from the inputs, because sorting has moved totals_ out of
    // observation order. For totals 5, 2, 5 the distinct list is 2, 5 and the indices are 1, 0, 1.
    for (int t = 0; t < T_; ++t)
        total_index_[t] = static_cast<int32_t>(
            index_of(totals_.data(), n_totals_, total_count(sample_vec[t], control_vec[t])));

    // ln n! of every distinct count by one running sum over the counts in ascending order.
    Buffer<int32_t> counts(2 * static_cast<int64_t>(T_));
    for (int t = 0; t < T_; ++t) {
        counts[2 * static_cast<uint64_t>(t)] = sample_vec[t];
        counts[2 * static_cast<uint64_t>(t) + 1] = control_vec[t];
    }
    const int64_t n_counts = sort_distinct(counts.data(), 2 * static_cast<int64_t>(T_));
    Buffer<double> log_fact(n_counts);
    RunningLogSum running(2);
    for (int64_t i = 0; i < n_counts; ++i) log_fact[i] = running.to(counts[i]);
    Buffer<double> log_scale(S_);
    for (int k = 0; k < S_; ++k) {
        scale_[k] = c0 * K_vec[k];
        // The 0.0 only avoids taking the log of zero. The scale itself is passed along with it
        // below, so a zero scale can still be told apart from a scale of 1, whose log is also 0.
        log_scale[k] = scale_[k] == 0 ? 0.0 : std::log(scale_[k]);
    }
    for (int t = 0; t < T_; ++t) {
        // Control first, then sample, as in the formula for F_t; summed once per observation and
        // shared by its states.
        const double f = log_fact[index_of(counts.data(), n_counts, control_vec[t])] +
                         log_fact[index_of(counts.data(), n_counts, sample_vec[t])];
        for (int k = 0; k < S_; ++k) {
            const eln_value e =
                copyhmm::elnpower_of_log(scale_[k], log_scale[k], static_cast<double>(sample_vec[t]));
            sample_term_[static_cast<uint64_t>(t) * S_ + k] = copyhmm::elnadd(e, -f);
        }
    }
}

// Keeps a reference to data, which must outlive this object.
EmissionTerms::EmissionTerms(const EmissionData &data, int lanes)
    : data_(data),
      S_(data.n_states()),
      lanes_(lanes),
      log_base_(S_),
      log_norm_(S_),
      q_(static_cast<int64_t>(data.n_totals()) * S_ * lanes) {}

// log_base_ and log_norm_ are work space shared by all lanes and overwritten on each call, so
// calls on one object must not run at the same time, even for different lanes.
void EmissionTerms::set(int lane, double alpha, double beta, int first, int end) {
    const double beta_power = std::pow(beta, alpha);
    for (int k = first; k < end; ++k) {
        const double base = (data_.scale(k) + 1.0) + beta;
        log_base_[k] = std::log(base);
        // The normaliser that leaves out the pair (0, 0): subtracting beta^alpha removes its
        // share. With alpha = 1, beta = 1 and scale 1, base is 3 and this is ln(3 - 1) = ln 2.
        log_norm_[k] = std::log(std::pow(base, alpha) - beta_power);
    }
    const double log_gamma_alpha = log_gamma(alpha);
    const double alpha_log_beta = std::log(beta) * alpha;
    for (int d = 0; d < data_.n_totals(); ++d) {
        const double n = static_cast<double>(data_.total(d));
        // The part of Q that does not depend on the state, so log_gamma runs once per distinct
        // total. The grouping fixes the rounding; regrouping may change the last bits.
        const double g = (alpha_log_beta + log_gamma(n + alpha)) - log_gamma_alpha;
        // Lanes vary fastest, then states, then totals, matching entry(). With 3 states and 2
        // lanes, total 1, state 2, lane 1 is cell (1 * 3 + 2) * 2 + 1 = 11.
        double *row = &q_[static_cast<uint64_t>(d) * S_ * lanes_ + lane];
        for (int k = first; k < end; ++k)
            row[k * lanes_] = (g - n * log_base_[k]) - log_norm_[k];
    }
}

void fill_emission(const EmissionData &data, double alpha, double beta, eln_value **out) {
    // A single lane with every state set, so each entry read below is defined.
    EmissionTerms terms(data, 1);
    terms.set(0, alpha, beta, 0, data.n_states());
    for (int t = 0; t < data.n_obs(); ++t)
        for (int k = 0; k < data.n_states(); ++k) out[t][k] = terms.entry(t, k, 0);
}

}  // namespace copyhmm
