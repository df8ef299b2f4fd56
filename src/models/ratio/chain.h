// The ratio model's chain over one chromosome in probabilities rather than extended
// logarithms: emissions scaled per window by their largest state, forward and backward values
// normalised to sum 1 at every window. The outlier part keeps every state's emission within a
// factor 0.01 / (N + 1) of the largest, and every transition row sums to 1, so no normaliser
// can underflow; the sums are plain products and additions, with one logarithm per window.
//
// What the refits read is summed as it is formed: the expected moves between states over all
// gaps, and the expected stays and changes of every distinct gap length (from S + 1 values kept
// per gap, not a matrix), so that an objective costs a term per distinct gap, not per window.
// Windows are taken in fixed blocks whose sums are added in block order, so the results do
// not depend on the number of threads.
#ifndef COPYHMM_MODELS_RATIO_CHAIN_H
#define COPYHMM_MODELS_RATIO_CHAIN_H

#include <vector>

#include "hmm/gap_table.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

// What one round's refits read.
struct RatioExpectations {
    // S x S, [j * S + k]: the expected moves from j to k summed over the gaps (k == j: stays).
    std::vector<double> moves;
    // Per distinct gap g: the expected stays in each state j, [g * S + j], and the expected
    // changes of state, over the gaps of that length.
    std::vector<double> stays, changes;
    // Per distinct (sample, control) pair i: the summed state posteriors, [i * S + k].
    std::vector<double> pair_weight;
    double log_likelihood = 0;
};

// The chain of n windows (n >= 1; the first window's states equally likely) under one setting
// of emissions and transitions; S >= 2.
class RatioChain {
public:
    RatioChain(const RatioPairs &pairs, const copyhmm::GapTable &gaps, int S, int threads);
    RatioChain(const RatioChain &) = delete;
    RatioChain &operator=(const RatioChain &) = delete;

    // log_f: ln of every state's emission of every pair, [i * S + k] (ratio_log_emission).
    void set_emission(const std::vector<double> &log_f);
    // p_mat: S x S rates, [j * S + k], diagonal 0; r the decay rate.
    void set_transitions(const std::vector<double> &p_mat, double r);

    // The forward and backward passes and the expectations under the current setting.
    RatioExpectations expectations();
    // The forward pass alone: the chromosome's log-likelihood.
    double log_likelihood();
    // The most probable path of states (ties to the lower state) into path[0 .. n - 1].
    void most_probable_path(int *path) const;

private:
    // The transition matrix across gap t (between windows t and t + 1): the table's when
    // every distinct gap has one, else formed into buf.
    const double *matrix(int t, double *buf) const;
    // The transition matrix across a gap of change probability q, into m (S x S).
    void form_matrix(double q, double *m) const;
    // ln of the chromosome's likelihood from the last forward pass.
    double summed_log_likelihood() const;
    const double *emission(int t) const {
        return &scaled_[static_cast<std::size_t>(pairs_.of_window[t]) * S_];
    }
    void forward();
    void backward();
    void block_expectations(int block, double *moves);

    const RatioPairs &pairs_;
    const copyhmm::GapTable &gaps_;
    const int n_, S_, threads_;
    bool tabulated_;
    std::vector<double> log_f_, top_, scaled_;   // per pair: ln f, max ln f, f / e^max
    std::vector<double> p_mat_, row_sum_, q_, matrices_;
    std::vector<double> f_, b_, log_scale_;      // per window: S values, and ln of the normaliser
    std::vector<double> stay_, change_;          // per gap, as formed
};

// The refit of row k of the rates from the expected moves: the move rates N_kl / x with x the
// normaliser that maximises the expected log-likelihood of the moves from k less the penalty
// p_weight N_k / x; q the change probability of each distinct gap under the r of the moves.
// Writes the row, row[l], diagonal 0.
void refit_ratio_row(const RatioExpectations &e, const std::vector<double> &q, int S, int k,
                     double p_weight, double *row);

// The refit of the decay rate over [0, 1] with the rates p_mat ([j * S + k]) held.
double refit_ratio_decay(const RatioExpectations &e, const copyhmm::GapTable &gaps, int S,
                         const std::vector<double> &p_mat);

}  // namespace copyhmm

#endif
