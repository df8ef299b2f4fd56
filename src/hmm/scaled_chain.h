// A chain over one chromosome in probabilities rather than extended logarithms, for models
// whose emissions are tabulated per distinct row: emissions scaled per row by their largest
// state, forward and backward values normalised to sum 1 at every window. The model must keep
// every state's emission within a modest factor of the largest (an outlier part does), and
// every transition row sums to 1, so no normaliser can underflow; the sums are plain products
// and additions, with one logarithm per window.
//
// Transitions are the distance-dependent model of hmm/transition_model.h. What refits read is
// summed as it is formed: the expected moves between states over all gaps, and the expected
// stays and changes of every distinct gap length (from S + 1 values kept per gap, not a
// matrix), so that an objective costs a term per distinct gap, not per window. Windows are
// taken in fixed blocks whose sums are added in block order, so the results do not depend on
// the number of threads. The forward and backward passes run at once; what is formed window by
// window (the emissions' scaling, the normalisers' logarithms, the posteriors) runs on blocks of
// windows, and every sum over windows is added in window order (in the expectations, by a thread
// that follows the blocks as they are done).
//
// Time grows as n S^2 per pass; memory as n S (forward, backward, stays) plus S^2 per
// distinct gap when gaps repeat (hmm/gap_table.h), else S^2 per thread.
#ifndef COPYHMM_HMM_SCALED_CHAIN_H
#define COPYHMM_HMM_SCALED_CHAIN_H

#include <atomic>
#include <memory>
#include <vector>

#include "hmm/gap_table.h"

// The most probable path also in vectors of four lanes where the compiler can build it and
// the processor, asked when it runs, has them (a build may set it to 0 to leave them out).
#ifndef COPYHMM_WIDE_PATH
#if defined(__x86_64__) && defined(__GNUC__)
#define COPYHMM_WIDE_PATH 1
#else
#define COPYHMM_WIDE_PATH 0
#endif
#endif

namespace copyhmm {

// What one round of refits reads.
struct ChainExpectations {
    // S x S, [j * S + k]: the expected moves from j to k summed over the gaps (k == j: stays).
    std::vector<double> moves;
    // Per distinct gap g: the expected stays in each state j, [g * S + j], and the expected
    // changes of state, over the gaps of that length.
    std::vector<double> stays, changes;
    // Per emission row i: the state posteriors summed over the windows of that row, [i * S + k].
    std::vector<double> row_posterior;
    double log_likelihood = 0;
};

// The chain of n = row_of.size() windows (n >= 1; the first window's states equally likely
// unless set_lead says otherwise) with S >= 2 states; row_of[t] is window t's row of the emission table and gaps spans the
// same n windows. row_of and gaps are read, not copied: they must outlive the chain.
class ScaledChain {
public:
    ScaledChain(const std::vector<int> &row_of, const GapTable &gaps, int S, int threads);
    // On several threads the passes' storage is handed back to the system on all of them.
    ~ScaledChain();
    ScaledChain(const ScaledChain &) = delete;
    ScaledChain &operator=(const ScaledChain &) = delete;

    // log_emission: ln of every state's emission of every row, [i * S + k], with a row for
    // every index in row_of.
    void set_emission(const std::vector<double> &log_emission);
    // p_mat: S x S rates, [j * S + k], diagonal 0; r the decay rate.
    void set_transitions(const std::vector<double> &p_mat, double r);
    // The first window's states as if a window in `state` lay `gap` before it: a change at the
    // chromosome's start then costs what a change costs anywhere, instead of nothing. The lead
    // window's move enters neither the expectations nor the refits.
    void set_lead(int state, double gap);

    // The forward and backward passes and the expectations under the current setting.
    ChainExpectations expectations();
    // The forward pass alone: the chromosome's log-likelihood.
    double log_likelihood();
    // The most probable path of states (ties to the lower state) into path[0 .. n - 1].
    void most_probable_path(int *path) const;
    // log_likelihood() and most_probable_path(path), run at once.
    double log_likelihood_and_path(int *path);
    // log_likelihood_and_path(path) with the backward pass beside it, so that state_posteriors
    // can follow: the same log-likelihood and path, bit for bit.
    double log_likelihood_path_and_backward(int *path);
    // The forward and backward passes alone, at once: what state_posteriors reads.
    void forward_and_backward();
    // Each window's posterior probability of state[t] into out[t] (NaN where state[t] < 0),
    // from the forward and backward values of log_likelihood_path_and_backward or
    // forward_and_backward.
    void state_posteriors(const int *state, double *out) const;

private:
    // The transition matrix across gap t (between windows t and t + 1): the table's when
    // every distinct gap has one, else formed into buf.
    const double *matrix(int t, double *buf) const;
    // The transition matrix across a gap of change probability q, into m (S x S).
    void form_matrix(double q, double *m) const;
    // ln of the chromosome's likelihood from the last forward pass.
    double summed_log_likelihood() const;
    const double *emission(int t) const {
        return &scaled_[static_cast<std::size_t>(row_of_[t]) * S_];
    }
    // Both cache lines a row of the emissions may span, asked for ahead of their use.
    static void prefetch_row(const double *row, int S) {
        __builtin_prefetch(row);
        __builtin_prefetch(row + S - 1);
    }
    void prefetch_emission(int t) const { prefetch_row(emission(t), S_); }
    // The first window's state probabilities under the lead (start_).
    void form_start();
    // The passes and the per-block work, for S states known when compiled (kS > 0) or not.
    template <int kS> void forward_pass();
    template <int kS> void backward_pass();
    template <int kS> void block_pass(int block, double *moves);
    template <int kS, int kL> void gap_group(int t0, double *moves, double *scratch);
    template <int kS, int kL> void window_posteriors(int t0);
    template <int kS, class Back, int W> void path_body(int *path) const;
    template <int kS, class Back> void path_pass(int *path) const;
#if COPYHMM_WIDE_PATH
    // The same path in vectors of four lanes, on processors that have them.
    template <int kS, class Back> void wide_path_pass(int *path) const;
#endif
    void forward();
    void backward();
    // The forward pass, then the log-likelihood it gives (take_logs, summed_log_likelihood).
    double forward_log_likelihood();
    // The normalisers the forward pass left in log_scale_ replaced by their logarithms.
    void take_logs();
    void block_expectations(int block, double *moves);
    // The blocks of one round of expectations: which are taken and which done, how many are
    // not done; and how far each sum that reads them in window order has come.
    struct BlockQueue {
        explicit BlockQueue(int n)
            : blocks(n), taken(static_cast<std::size_t>(n)), done(static_cast<std::size_t>(n)), left(n) {}
        const int blocks;
        std::vector<std::atomic<bool>> taken, done;
        std::atomic<int> left;
        std::atomic<bool> failed{false};
        // A sum in window order: the block (or window) it has reached, and whether a thread
        // is adding to it.
        struct Sum {
            std::atomic<int> next{0};
            std::atomic<bool> busy{false};
        };
        Sum rows, gaps, logs;
        double log_likelihood = 0;
    };
    bool block_ready(int block) const;
    bool take_block(BlockQueue &q, double *partial);
    bool follow_logs(BlockQueue &q);
    template <class Add> bool follow_blocks(BlockQueue &q, BlockQueue::Sum &s, Add add) const;
    bool follow_rows(BlockQueue &q, ChainExpectations &out) const;
    bool follow_gaps(BlockQueue &q, ChainExpectations &out) const;
    bool finished(const BlockQueue &q) const;
    // The chunks of the passes' storage set up so far ahead of the passes (populate_chunk).
    struct PageQueue {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
    };
    bool populate_chunk(PageQueue &pages);
    // The storage's pages first touched on every thread, before a pass.
    void touch_pages();
    void block_worker(BlockQueue &q, double *partial, ChainExpectations &out, PageQueue *pages);

    const std::vector<int> &row_of_;
    const GapTable &gaps_;
    const int n_, S_, threads_;
    const bool tabulated_;
    std::size_t rows_ = 0;
    std::vector<double> log_f_, top_, scaled_;   // per row: ln f, max ln f, f / e^max
    std::vector<double> p_mat_, row_sum_, q_, matrices_;
    int lead_state_ = -1;  // none: the first window's states equally likely
    double lead_gap_ = 0, r_ = 0;
    std::vector<double> start_;
    // Per window: S values, and ln of the normaliser. After expectations(), f_ holds the
    // windows' state posteriors. f_, b_ and stay_ are written in full by every pass before they
    // are read, so they are left unset until then (their pages are then first touched by the
    // threads of the passes).
    std::unique_ptr<double[]> f_, b_;
    bool pages_pending_ = false;  // the storage's pages not yet touched (a round's takers do it)
    std::vector<double> log_scale_;
    // How far the passes have come: forward values are final below forward_done_, backward
    // values from backward_done_ on.
    std::atomic<int> forward_done_{0}, backward_done_{0};
    std::unique_ptr<double[]> stay_;             // per gap, as formed
    std::vector<double> change_;
};

}  // namespace copyhmm

#endif
