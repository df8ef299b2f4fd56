// The scaled-probability chain: passes, expectations and the most probable path (see
// hmm/scaled_chain.h).
#include "hmm/scaled_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/parallel_for.h"
#include "hmm/transition_model.h"

namespace copyhmm {

namespace {

// Gaps per block of the expectations: fixed, so that the block sums, and so the results, are
// the same whatever the number of threads.
constexpr int kBlockGaps = 4096;

}  // namespace

// The per-window and per-gap buffers get their full size here and are reused by later passes.
// Members initialise in declaration order, so n_, S_ and tabulated_ must stay declared before the
// vectors sized from them. One window has no gaps and leaves stay_ and change_ empty.
ScaledChain::ScaledChain(const std::vector<int> &row_of, const GapTable &gaps, int S, int threads)
    : row_of_(row_of),
      gaps_(gaps),
      n_(static_cast<int>(row_of.size())),
      S_(S),
      threads_(std::max(1, threads)),
      tabulated_(gaps.repeats()),
      p_mat_(static_cast<std::size_t>(S) * S),
      row_sum_(S),
      q_(gaps.n_distinct()),
      matrices_(tabulated_ ? static_cast<std::size_t>(gaps.n_distinct()) * S * S : 0),
      f_(static_cast<std::size_t>(n_) * S),
      b_(static_cast<std::size_t>(n_) * S),
      log_scale_(n_),
      stay_(n_ > 1 ? static_cast<std::size_t>(n_ - 1) * S : 0),
      change_(n_ > 1 ? n_ - 1 : 0) {}

// Splits each row into its largest logarithm, kept in top_, and factors of at most 1: logarithms
// -1000 and -1002, whose exponentials would both be 0, give top -1000 and factors 1 and about
// 0.135. log_f_ keeps the unscaled values for most_probable_path. Each row needs a finite entry,
// since minus infinity less itself is not a number.
void ScaledChain::set_emission(const std::vector<double> &log_emission) {
    const int S = S_;
    const std::size_t D = log_emission.size() / S;
    rows_ = D;
    log_f_ = log_emission;
    top_.resize(D);
    scaled_.resize(D * S);
    for (std::size_t i = 0; i < D; ++i) {
        const double *row = &log_emission[i * S];
        double top = row[0];
        for (int k = 1; k < S; ++k) top = std::max(top, row[k]);
        top_[i] = top;
        for (int k = 0; k < S; ++k) scaled_[i * S + k] = std::exp(row[k] - top);
    }
}

// A tabulated chain forms its matrices here and the passes only read them, so any change of the
// rates or of r has to go through this method.
void ScaledChain::set_transitions(const std::vector<double> &p_mat, double r) {
    const int S = S_;
    p_mat_ = p_mat;
    for (int j = 0; j < S; ++j) {
        double sigma = 0.0;
        for (int k = 0; k < S; ++k) sigma += p_mat[static_cast<std::size_t>(j) * S + k];
        row_sum_[j] = sigma;
    }
    for (int g = 0; g < gaps_.n_distinct(); ++g) q_[g] = change_probability(gaps_.length(g), r);
    r_ = r;
    // Comes after p_mat_, row_sum_ and r_ are updated, as it reads all three; a lead set earlier
    // is thereby carried over to the new rates.
    form_start();
    if (!tabulated_) return;
    for (int g = 0; g < gaps_.n_distinct(); ++g) form_matrix(q_[g], &matrices_[static_cast<std::size_t>(g) * S * S]);
}

void ScaledChain::set_lead(int state, double gap) {
    lead_state_ = state;
    lead_gap_ = gap;
    if (!p_mat_.empty()) form_start();
}

// start_ becomes row j of the matrix across the lead gap. With no lead it is left alone, and
// forward and most_probable_path test the same sign before reading it.
void ScaledChain::form_start() {
    if (lead_state_ < 0) return;
    const int S = S_, j = lead_state_;
    const double q = change_probability(lead_gap_, r_);
    start_.resize(static_cast<std::size_t>(S));
    for (int k = 0; k < S; ++k)
        start_[k] = j == k ? 1.0 - row_sum_[j] * q : p_mat_[static_cast<std::size_t>(j) * S + k] * q;
}

void ScaledChain::form_matrix(double q, double *m) const {
    const int S = S_;
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k)
            m[j * S + k] = j == k ? 1.0 - row_sum_[j] * q : p_mat_[static_cast<std::size_t>(j) * S + k] * q;
}

// The result may point into buf, so it holds only until the next call with the same buf, and
// passes running at once each need their own.
const double *ScaledChain::matrix(int t, double *buf) const {
    const int g = gaps_.of(t);
    if (tabulated_) return &matrices_[static_cast<std::size_t>(g) * S_ * S_];
    form_matrix(q_[g], buf);
    return buf;
}

// Scaling divided each window's emissions by e^top, so top_ is added back here. The sum is valid
// only after forward() has run under the current emissions and transitions.
double ScaledChain::summed_log_likelihood() const {
    double total = 0.0;
    for (int t = 0; t < n_; ++t) total += log_scale_[t] + top_[row_of_[t]];
    return total;
}

// f_t proportional to P(windows 0 .. t, state at t), summing to 1; log_scale_ keeps ln of
// each step's normaliser.
void ScaledChain::forward() {
    const int S = S_;
    std::vector<double> buf(static_cast<std::size_t>(S) * S);
    double *cur = f_.data();
    const double *e = emission(0);
    double sum = 0.0;
    for (int k = 0; k < S; ++k) {
        cur[k] = lead_state_ < 0 ? e[k] / S : e[k] * start_[k];
        sum += cur[k];
    }
    for (int k = 0; k < S; ++k) cur[k] /= sum;
    log_scale_[0] = std::log(sum);
    for (int t = 1; t < n_; ++t) {
        const double *m = matrix(t - 1, buf.data());
        // The previous row has to be held before cur moves on to the row being filled.
        const double *prev = cur;
        cur += S;
        e = emission(t);
        for (int k = 0; k < S; ++k) cur[k] = 0.0;
        for (int j = 0; j < S; ++j) {
            const double from = prev[j];
            const double *row = m + j * S;
            for (int k = 0; k < S; ++k) cur[k] += from * row[k];
        }
        // The previous row sums to 1, so this sum is the scaled probability of window t given the
        // windows before it, and its logarithm is that window's share of the likelihood.
        sum = 0.0;
        for (int k = 0; k < S; ++k) {
            cur[k] *= e[k];
            sum += cur[k];
        }
        for (int k = 0; k < S; ++k) cur[k] /= sum;
        log_scale_[t] = std::log(sum);
    }
}

// b_t proportional to P(windows t + 1 .. n - 1 | state at t), summing to 1.
void ScaledChain::backward() {
    const int S = S_;
    std::vector<double> buf(static_cast<std::size_t>(S) * S), tail(S);
    double *cur = &b_[static_cast<std::size_t>(n_ - 1) * S];
    // The constant cancels in the next step's division. Backward normalisers are not kept, so
    // whoever multiplies f_ by b_ must divide by a total of its own.
    for (int k = 0; k < S; ++k) cur[k] = 1.0 / S;
    for (int t = n_ - 2; t >= 0; --t) {
        const double *m = matrix(t, buf.data());
        const double *next = cur;
        cur -= S;
        const double *e = emission(t + 1);
        for (int k = 0; k < S; ++k) tail[k] = e[k] * next[k];
        double sum = 0.0;
        for (int j = 0; j < S; ++j) {
            const double *row = m + j * S;
            double acc = 0.0;
            for (int k = 0; k < S; ++k) acc += row[k] * tail[k];
            cur[j] = acc;
            sum += acc;
        }
        for (int j = 0; j < S; ++j) cur[j] /= sum;
    }
}

// The pairwise posteriors of the block's gaps: their moves summed into moves (S x S), each
// gap's stays and changes into stay_ and change_.
void ScaledChain::block_expectations(int block, double *moves) {
    const int S = S_;
    const int first = block * kBlockGaps, last = std::min(n_ - 1, first + kBlockGaps);
    std::vector<double> buf(static_cast<std::size_t>(S) * S), cell(static_cast<std::size_t>(S) * S), tail(S);
    for (int t = first; t < last; ++t) {
        const double *m = matrix(t, buf.data());
        const double *f = &f_[static_cast<std::size_t>(t) * S];
        const double *b = &b_[static_cast<std::size_t>(t + 1) * S];
        const double *e = emission(t + 1);
        for (int k = 0; k < S; ++k) tail[k] = e[k] * b[k];
        double total = 0.0, off = 0.0;
        for (int j = 0; j < S; ++j) {
            for (int k = 0; k < S; ++k) {
                // f covers the windows up to t, and tail covers t + 1 onwards, so each emission
                // enters once. The scale factors are common to the whole gap and cancel on
                // division by total.
                const double x = (f[j] * m[j * S + k]) * tail[k];
                cell[j * S + k] = x;
                total += x;
                // Summed directly, not as 1 less the stays, so a very small chance of change keeps
                // its precision.
                if (k != j) off += x;
            }
        }
        const double inv = 1.0 / total;
        for (int c = 0; c < S * S; ++c) moves[c] += cell[c] * inv;
        for (int j = 0; j < S; ++j) stay_[static_cast<std::size_t>(t) * S + j] = cell[j * S + j] * inv;
        change_[t] = off * inv;
    }
}

// The stays and changes of every gap summed per distinct gap, in ascending gap order.
void ScaledChain::gap_expectations(ChainExpectations &out) const {
    const int S = S_;
    out.stays.assign(static_cast<std::size_t>(gaps_.n_distinct()) * S, 0.0);
    out.changes.assign(gaps_.n_distinct(), 0.0);
    for (int t = 0; t + 1 < n_; ++t) {
        const int g = gaps_.of(t);
        for (int j = 0; j < S; ++j) out.stays[static_cast<std::size_t>(g) * S + j] += stay_[static_cast<std::size_t>(t) * S + j];
        out.changes[g] += change_[t];
    }
}

// Each window's state posteriors added into its emission row, in ascending window order.
void ScaledChain::row_posteriors(ChainExpectations &out) const {
    const int S = S_;
    out.row_posterior.assign(rows_ * S, 0.0);
    for (int t = 0; t < n_; ++t) {
        const double *f = &f_[static_cast<std::size_t>(t) * S];
        const double *b = &b_[static_cast<std::size_t>(t) * S];
        double total = 0.0;
        // f and b each sum to 1 but their products do not: f = (0.8, 0.2) and b = (0.5, 0.5) give
        // 0.4 and 0.1, which total 0.5 and normalise to 0.8 and 0.2.
        for (int k = 0; k < S; ++k) total += f[k] * b[k];
        double *row = &out.row_posterior[static_cast<std::size_t>(row_of_[t]) * S];
        for (int k = 0; k < S; ++k) row[k] += (f[k] * b[k]) / total;
    }
}

ChainExpectations ScaledChain::expectations() {
    const int S = S_;
    ChainExpectations out;
    // The passes can run side by side because forward writes f_ and log_scale_, backward writes
    // b_, and neither reads what the other writes. Everything below needs both finished.
    parallel_for(2, threads_, [this](int i) {
        if (i == 0) forward();
        else backward();
    });
    out.log_likelihood = summed_log_likelihood();

    // Rounds up: 5000 windows have 4999 gaps and make 2 blocks, the second holding gaps 4096 to
    // 4998. One window makes 0 blocks, and the moves stay zero.
    const int gaps = n_ - 1, blocks = (gaps + kBlockGaps - 1) / kBlockGaps;
    const std::size_t cells = static_cast<std::size_t>(S) * S;
    std::vector<double> partial(static_cast<std::size_t>(blocks) * cells, 0.0);
    // No locking is needed: each block adds into its own S x S part of partial and writes only its
    // own gaps of stay_ and change_.
    parallel_for(blocks, threads_, [this, &partial, cells](int i) { block_expectations(i, &partial[i * cells]); });
    out.moves.assign(cells, 0.0);
    for (int i = 0; i < blocks; ++i)
        for (std::size_t c = 0; c < cells; ++c) out.moves[c] += partial[i * cells + c];

    gap_expectations(out);
    row_posteriors(out);
    return out;
}

double ScaledChain::log_likelihood() {
    forward();
    return summed_log_likelihood();
}

// Works from log_f_ and the transitions, so both must be set, but no forward or backward pass is
// needed. score[k] is the best log-probability of a path ending in state k at the current window,
// and from records the state that path came from.
void ScaledChain::most_probable_path(int *path) const {
    const int S = S_;
    const std::size_t cells = static_cast<std::size_t>(S) * S;
    // ln of the transition matrices: once per distinct gap when tabulated, else per gap.
    std::vector<double> log_table, buf(cells), log_m(cells);
    // A gap of 0 gives q = 0 and off-diagonal entries of 0. Their logarithm becomes minus
    // infinity, which the strict comparison below never accepts as a better move.
    auto log_of = [](double p) { return p > 0.0 ? std::log(p) : -INFINITY; };
    if (tabulated_) {
        log_table.resize(matrices_.size());
        for (std::size_t c = 0; c < matrices_.size(); ++c) log_table[c] = log_of(matrices_[c]);
    }
    std::vector<double> score(S), next(S);
    std::vector<std::int32_t> from(static_cast<std::size_t>(n_) * S, 0);
    const double *first = &log_f_[static_cast<std::size_t>(row_of_[0]) * S];
    for (int k = 0; k < S; ++k) score[k] = lead_state_ < 0 ? first[k] : first[k] + log_of(start_[k]);
    for (int t = 1; t < n_; ++t) {
        const double *lm;
        if (tabulated_) {
            lm = &log_table[static_cast<std::size_t>(gaps_.of(t - 1)) * cells];
        } else {
            const double *m = matrix(t - 1, buf.data());
            for (std::size_t c = 0; c < cells; ++c) log_m[c] = log_of(m[c]);
            lm = log_m.data();
        }
        const double *e = &log_f_[static_cast<std::size_t>(row_of_[t]) * S];
        for (int j = 0; j < S; ++j) {
            double best = -INFINITY;
            int arg = 0;
            for (int k = 0; k < S; ++k) {
                // Here k is the state left and j the state entered, so the matrix is read down
                // column j.
                const double v = score[k] + lm[k * S + j];
                if (v > best) {
                    best = v;
                    arg = k;
                }
            }
            next[j] = best + e[j];
            from[static_cast<std::size_t>(t) * S + j] = arg;
        }
        score.swap(next);
    }
    int state = 0;
    for (int k = 1; k < S; ++k)
        if (score[k] > score[state]) state = k;
    // Row 0 of from is zero-filled and never set, so the last step reads a valid index whose value
    // goes unused.
    for (int t = n_ - 1; t >= 0; --t) {
        path[t] = state;
        state = from[static_cast<std::size_t>(t) * S + state];
    }
}

}  // namespace copyhmm
