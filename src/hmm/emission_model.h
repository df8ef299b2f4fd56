// The emission model in two parts, for evaluating it many times over one series:
//   ln e(t,k) = (E(t,k) - F_t) + Q(N_t, k),  E = elnpower(c0 K_k, s_t), F_t = ln c_t! + ln s_t!,
//   Q(N, k) = ((alpha ln beta + lgamma(N + alpha)) - lgamma(alpha) - N ln base_k)
//             - ln(base_k^alpha - beta^alpha),  base_k = c0 K_k + 1 + beta, N_t = s_t + c_t.
// EmissionData holds what depends on the data alone, the sample term elnadd(E(t,k), -F_t) of
// every entry; EmissionTerms holds Q for each distinct total count N under one (alpha, beta).
// An entry is elnadd(sample term, Q): the operations and the order of the plain formula, so it
// is the same double.
#ifndef COPYHMM_HMM_EMISSION_MODEL_H
#define COPYHMM_HMM_EMISSION_MODEL_H

#include <cstdint>

#include "copyhmm.h"
#include "core/buffer.h"
#include "core/eln_ops.h"

namespace copyhmm {

class EmissionData {
public:
    // The vectors are read, not copied; they must outlive this object.
    EmissionData(int n_obs, int n_states, const int32_t *sample_vec, const int32_t *control_vec,
                 const double *K_vec, double c0);
    EmissionData(const EmissionData &) = delete;
    EmissionData &operator=(const EmissionData &) = delete;

    int n_obs() const { return T_; }
    int n_states() const { return S_; }
    int n_totals() const { return n_totals_; }
    // The distinct total counts in ascending order, and the one of observation t.
    int32_t total(int d) const { return totals_[d]; }
    int32_t total_index(int t) const { return total_index_[t]; }
    // elnadd(elnpower(c0 K_k, s_t), -(ln c_t! + ln s_t!)).
    eln_value sample_term(int t, int k) const {
        return sample_term_[static_cast<uint64_t>(t) * S_ + k];
    }
    // c0 K_k.
    double scale(int k) const { return scale_[k]; }

private:
    int T_, S_;
    Buffer<int32_t> totals_;
    int n_totals_;
    Buffer<int32_t> total_index_;
    Buffer<double> scale_;
    Buffer<eln_value> sample_term_;
};

// Q for `lanes` candidates side by side, so that several evaluations can share one pass over
// the data.
class EmissionTerms {
public:
    EmissionTerms(const EmissionData &data, int lanes);
    EmissionTerms(const EmissionTerms &) = delete;
    EmissionTerms &operator=(const EmissionTerms &) = delete;

    // Q of one lane under (alpha, beta) for the states first to end - 1; entries of the other
    // states are not to be read until they are set.
    void set(int lane, double alpha, double beta, int first, int end);

    // ln e(t, k) under the candidate of the lane: log-zero exactly when s_t != 0 and
    // c0 K_k = 0.
    eln_value entry(int t, int k, int lane) const {
        const uint64_t cell =
            (static_cast<uint64_t>(data_.total_index(t)) * S_ + k) * lanes_ + lane;
        return copyhmm::elnadd(data_.sample_term(t, k), q_[cell]);
    }
    // Whether entry (t, k) is log-zero: the same in every lane.
    bool log_zero(int t, int k) const { return data_.sample_term(t, k).logind == 1; }
    // The numval of entry (t, k) in lanes 0 to N - 1, for an entry that is not log-zero: the
    // sample term's numval plus the lane's Q, the sum elnadd forms in entry().
    template <int N>
    void numvals(int t, int k, double *v) const {
        const double base = data_.sample_term(t, k).numval;
        const double *q = &q_[(static_cast<uint64_t>(data_.total_index(t)) * S_ + k) * lanes_];
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) v[n] = base + q[n];
    }

private:
    const EmissionData &data_;
    int S_, lanes_;
    Buffer<double> log_base_, log_norm_;
    Buffer<double> q_;
};

// The emission matrix of one lane of terms, read as m[t][k] and formed on every read: the
// entries fill_emission writes, without a T x S copy.
class EmissionMatrix {
public:
    struct Row {
        const EmissionTerms *terms;
        int t, lane;
        eln_value operator[](int k) const { return terms->entry(t, k, lane); }
    };

    explicit EmissionMatrix(const EmissionTerms &terms, int lane = 0) : terms_(terms), lane_(lane) {}
    Row operator[](int t) const { return Row{&terms_, t, lane_}; }

private:
    const EmissionTerms &terms_;
    int lane_;
};

// Every entry of the T x S emission matrix under (alpha, beta) into out.
void fill_emission(const EmissionData &data, double alpha, double beta, eln_value **out);

}  // namespace copyhmm

#endif
