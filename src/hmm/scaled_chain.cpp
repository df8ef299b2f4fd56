// The scaled-probability chain: passes, expectations and the most probable path (see
// hmm/scaled_chain.h).
#include "hmm/scaled_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Pages set up ahead of the passes without writing them, where the system offers it.
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
#define COPYHMM_POPULATE 1
#else
#define COPYHMM_POPULATE 0
#endif

#include "core/parallel_for.h"
#include "hmm/transition_model.h"

namespace copyhmm {

namespace {

// Gaps per block of the expectations: fixed, so that the block sums, and so the results, are
// the same whatever the number of threads.
constexpr int kBlockGaps = 4096;

// Values per chunk of the passes' storage set up at once ahead of the passes (a megabyte).
constexpr std::size_t kPageChunk = std::size_t(1) << 17;

}  // namespace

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
      f_(new double[static_cast<std::size_t>(n_) * S]),
      b_(new double[static_cast<std::size_t>(n_) * S]),
      log_scale_(n_),
      stay_(new double[n_ > 1 ? static_cast<std::size_t>(n_ - 1) * S : 0]),
      change_(n_ > 1 ? n_ - 1 : 0) {
    // On several threads the pages of the passes' storage are first touched on all of them,
    // rather than by the two passes alone: by the first round's takers of blocks while they
    // wait for the passes to meet, where the system can set up pages without writing them,
    // else here.
    if (threads_ < 2) return;
#if COPYHMM_POPULATE
    pages_pending_ = true;
#else
    touch_pages();
#endif
}

void ScaledChain::touch_pages() {
    pages_pending_ = false;
    for_blocks(n_, threads_, [this](int first, int last) {
        const std::size_t from = static_cast<std::size_t>(first) * S_, to = static_cast<std::size_t>(last) * S_;
        std::fill(f_.get() + from, f_.get() + to, 0.0);
        std::fill(b_.get() + from, b_.get() + to, 0.0);
    });
}

// One chunk of the passes' storage not yet set up, set up without a write to it (what a pass
// may have written there already stays): the forward values from the first window on, the
// backward values from the last, as the passes reach them, then the stays. Whether there was
// one.
bool ScaledChain::populate_chunk(PageQueue &pages) {
#if COPYHMM_POPULATE
    if (pages.failed.load(std::memory_order_relaxed)) return false;
    const std::size_t values = static_cast<std::size_t>(n_) * S_, stays = n_ > 1 ? static_cast<std::size_t>(n_ - 1) * S_ : 0;
    const std::size_t chunks = (values + kPageChunk - 1) / kPageChunk, stay_chunks = (stays + kPageChunk - 1) / kPageChunk;
    const std::size_t c = pages.next.fetch_add(1, std::memory_order_relaxed);
    double *from, *to;
    if (c < 2 * chunks) {
        const std::size_t k = c / 2;
        if (c % 2 == 0) {
            from = f_.get() + k * kPageChunk;
            to = f_.get() + std::min(values, (k + 1) * kPageChunk);
        } else {
            const std::size_t end = values - k * kPageChunk;
            from = b_.get() + (end > kPageChunk ? end - kPageChunk : 0);
            to = b_.get() + end;
        }
    } else if (c < 2 * chunks + stay_chunks) {
        const std::size_t k = c - 2 * chunks;
        from = stay_.get() + k * kPageChunk;
        to = stay_.get() + std::min(stays, (k + 1) * kPageChunk);
    } else {
        return false;
    }
    // The whole pages of the chunk (a page it shares with the next is left to the passes).
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page,
                         b = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (a < b && madvise(reinterpret_cast<void *>(a), b - a, MADV_POPULATE_WRITE) != 0) pages.failed.store(true);
    return true;
#else
    (void)pages;
    return false;
#endif
}

ScaledChain::~ScaledChain() {
#if defined(__linux__)
    // Unmapping the passes' storage at once, on one thread, takes longer than a pass on a long
    // chromosome; its pages are released block by block on every thread first.
    if (threads_ < 2) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto release = [page](double *from, double *to) {
        const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page,
                             b = reinterpret_cast<std::uintptr_t>(to) / page * page;
        if (a < b) madvise(reinterpret_cast<void *>(a), b - a, MADV_DONTNEED);
    };
    try {
        for_blocks(n_, threads_, [&](int first, int last) {
            const std::size_t from = static_cast<std::size_t>(first) * S_, to = static_cast<std::size_t>(last) * S_;
            release(f_.get() + from, f_.get() + to);
            release(b_.get() + from, b_.get() + to);
            if (n_ > 1) {
                const std::size_t end = static_cast<std::size_t>(n_ - 1) * S_;
                release(stay_.get() + std::min(from, end), stay_.get() + std::min(to, end));
            }
        });
    } catch (...) {
        // The storage is freed below in any case.
    }
#endif
}

void ScaledChain::set_emission(const std::vector<double> &log_emission) {
    const int S = S_;
    const std::size_t D = log_emission.size() / S;
    rows_ = D;
    log_f_ = log_emission;
    top_.resize(D);
    scaled_.resize(D * S);
    for_blocks(static_cast<int>(D), threads_, [this, &log_emission, S](int first, int last) {
        for (std::size_t i = first; i < static_cast<std::size_t>(last); ++i) {
            const double *row = &log_emission[i * S];
            double top = row[0];
            for (int k = 1; k < S; ++k) top = std::max(top, row[k]);
            top_[i] = top;
            for (int k = 0; k < S; ++k) scaled_[i * S + k] = std::exp(row[k] - top);
        }
    });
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

double ScaledChain::summed_log_likelihood() const {
    double total = 0.0;
    for (int t = 0; t < n_; ++t) total += log_scale_[t] + top_[row_of_[t]];
    return total;
}

// The passes on the states' count: kS when it is known at compile time (the loops over states
// then unroll), else S_. Each value is formed by the same operations in the same order either way.
#define COPYHMM_CHAIN_STATES (kS > 0 ? kS : S_)

namespace {

// A row of S values: on the stack when S is known at compile time, so that it can stay in
// registers.
template <int kS>
struct StateRow {
    double v[kS];
    explicit StateRow(int) {}
    double *data() { return v; }
};

template <>
struct StateRow<0> {
    std::vector<double> v;
    explicit StateRow(int S) : v(S) {}
    double *data() { return v.data(); }
};

// W doubles in one register, and a comparison's result on them (all bits set where true).
template <int W>
struct LaneTypes;
template <>
struct LaneTypes<2> {
    typedef double Lanes __attribute__((vector_size(16)));
    typedef long long LaneMask __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
    typedef double Lanes __attribute__((vector_size(32)));
    typedef long long LaneMask __attribute__((vector_size(32)));
};

// For states j .. j + W - 1 (W lanes of a vector, selects by mask, no branches): the largest
// score[k] + lm[k S + j'] and the first k that reaches it, the previous states taken in
// ascending order and a later one kept only when larger; into best and arg (k as a double).
// Inlined where it is called, so that it takes the vectors of the caller's instructions.
template <int W>
__attribute__((always_inline)) inline void best_previous(const double *score, const double *lm, int S, int j,
                                                         double *best, double *arg) {
    typedef typename LaneTypes<W>::Lanes Lanes;
    typedef typename LaneTypes<W>::LaneMask LaneMask;
    Lanes top, at;
    for (int l = 0; l < W; ++l) {
        top[l] = -INFINITY;
        at[l] = 0.0;
    }
    for (int k = 0; k < S; ++k) {
        Lanes col, from, index;
        std::memcpy(&col, lm + k * S + j, sizeof col);
        for (int l = 0; l < W; ++l) {
            from[l] = score[k];
            index[l] = static_cast<double>(k);
        }
        const Lanes v = from + col;
        const LaneMask larger = v > top;
        top = reinterpret_cast<Lanes>((reinterpret_cast<LaneMask>(v) & larger) | (reinterpret_cast<LaneMask>(top) & ~larger));
        at = reinterpret_cast<Lanes>((reinterpret_cast<LaneMask>(index) & larger) | (reinterpret_cast<LaneMask>(at) & ~larger));
    }
    std::memcpy(best + j, &top, sizeof top);
    std::memcpy(arg + j, &at, sizeof at);
}

// Gaps formed side by side in the pass of the expectations.
constexpr int kLanes = 4;

// Windows ahead whose emission rows the passes ask the cache for: rows are read in the order
// of the windows, not of the table.
constexpr int kAhead = 16;

}  // namespace

// f_t proportional to P(windows 0 .. t, state at t), summing to 1; log_scale_ keeps each step's
// normaliser (its logarithm is taken afterwards, take_logs).
template <int kS>
void ScaledChain::forward_pass() {
    const int S = COPYHMM_CHAIN_STATES;
    std::vector<double> buf(static_cast<std::size_t>(S) * S);
    StateRow<kS> acc_row(S);
    double *acc = acc_row.data();
    double *cur = f_.get();
    const double *e = emission(0);
    double sum = 0.0;
    for (int k = 0; k < S; ++k) {
        cur[k] = lead_state_ < 0 ? e[k] / S : e[k] * start_[k];
        sum += cur[k];
    }
    for (int k = 0; k < S; ++k) cur[k] /= sum;
    log_scale_[0] = sum;
    for (int t = 1; t < n_; ++t) {
        if (t + kAhead < n_) prefetch_emission(t + kAhead);
        const double *m = matrix(t - 1, buf.data());
        const double *prev = cur;
        cur += S;
        e = emission(t);
        for (int k = 0; k < S; ++k) acc[k] = 0.0;
        for (int j = 0; j < S; ++j) {
            const double from = prev[j];
            const double *row = m + j * S;
            for (int k = 0; k < S; ++k) acc[k] += from * row[k];
        }
        sum = 0.0;
        for (int k = 0; k < S; ++k) {
            acc[k] *= e[k];
            sum += acc[k];
        }
        for (int k = 0; k < S; ++k) cur[k] = acc[k] / sum;
        log_scale_[t] = sum;
        if (t % kBlockGaps == 0) forward_done_.store(t, std::memory_order_release);
    }
    forward_done_.store(n_, std::memory_order_release);
}

// b_t proportional to P(windows t + 1 .. n - 1 | state at t), summing to 1.
template <int kS>
void ScaledChain::backward_pass() {
    const int S = COPYHMM_CHAIN_STATES;
    std::vector<double> buf(static_cast<std::size_t>(S) * S);
    StateRow<kS> tail_row(S), acc_row(S);
    double *tail = tail_row.data(), *acc = acc_row.data();
    double *cur = &b_[static_cast<std::size_t>(n_ - 1) * S];
    for (int k = 0; k < S; ++k) cur[k] = 1.0 / S;
    for (int t = n_ - 2; t >= 0; --t) {
        if (t + 1 - kAhead >= 0) prefetch_emission(t + 1 - kAhead);
        const double *m = matrix(t, buf.data());
        const double *next = cur;
        cur -= S;
        const double *e = emission(t + 1);
        for (int k = 0; k < S; ++k) tail[k] = e[k] * next[k];
        double sum = 0.0;
        for (int j = 0; j < S; ++j) {
            const double *row = m + j * S;
            double a = 0.0;
            for (int k = 0; k < S; ++k) a += row[k] * tail[k];
            acc[j] = a;
            sum += a;
        }
        for (int j = 0; j < S; ++j) cur[j] = acc[j] / sum;
        if (t % kBlockGaps == 0) backward_done_.store(t, std::memory_order_release);
    }
    backward_done_.store(0, std::memory_order_release);
}

// Gaps t0 .. t0 + kL - 1 of a block: their moves added into moves (S x S) in gap order, their
// stays and changes into stay_ and change_; then the posteriors of windows t0 .. t0 + kL - 1
// replace their forward values in f_. A gap's sums are a chain of dependent additions; the
// gaps' chains are independent, so kL of them are formed side by side.
template <int kS, int kL>
void ScaledChain::gap_group(int t0, double *moves, double *scratch) {
    const int S = COPYHMM_CHAIN_STATES, cells = S * S;
    double *cell = scratch, *buf = scratch + kL * cells, *tail = buf + kL * cells;
    const double *m[kL], *f[kL];
    for (int l = 0; l < kL; ++l) {
        const int t = t0 + l;
        m[l] = matrix(t, buf + l * cells);
        f[l] = &f_[static_cast<std::size_t>(t) * S];
        const double *b = &b_[static_cast<std::size_t>(t + 1) * S];
        const double *e = emission(t + 1);
        for (int k = 0; k < S; ++k) tail[l * S + k] = e[k] * b[k];
    }
    double total[kL], off[kL], inv[kL];
    for (int l = 0; l < kL; ++l) total[l] = off[l] = 0.0;
    for (int j = 0; j < S; ++j) {
        for (int k = 0; k < S; ++k) {
            for (int l = 0; l < kL; ++l) {
                const double x = (f[l][j] * m[l][j * S + k]) * tail[l * S + k];
                cell[l * cells + j * S + k] = x;
                total[l] += x;
                if (k != j) off[l] += x;
            }
        }
    }
    for (int l = 0; l < kL; ++l) inv[l] = 1.0 / total[l];
    for (int l = 0; l < kL; ++l)
        for (int c = 0; c < cells; ++c) moves[c] += cell[l * cells + c] * inv[l];
    for (int l = 0; l < kL; ++l) {
        const std::size_t t = static_cast<std::size_t>(t0 + l);
        for (int j = 0; j < S; ++j) stay_[t * S + j] = cell[l * cells + j * S + j] * inv[l];
        change_[t] = off[l] * inv[l];
    }
    window_posteriors<kS, kL>(t0);
}

// The state posteriors of windows t0 .. t0 + kL - 1 in place of their forward values in f_.
template <int kS, int kL>
void ScaledChain::window_posteriors(int t0) {
    const int S = COPYHMM_CHAIN_STATES;
    double *f[kL];
    const double *b[kL];
    double total[kL];
    for (int l = 0; l < kL; ++l) {
        f[l] = &f_[static_cast<std::size_t>(t0 + l) * S];
        b[l] = &b_[static_cast<std::size_t>(t0 + l) * S];
        total[l] = 0.0;
    }
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < kL; ++l) total[l] += f[l][k] * b[l][k];
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < kL; ++l) f[l][k] = (f[l][k] * b[l][k]) / total[l];
}

// The block's gaps, kLanes at a time, then the last window's posterior in the last block: a
// window's forward values are read by its own gap only, in this block.
template <int kS>
void ScaledChain::block_pass(int block, double *moves) {
    const int S = COPYHMM_CHAIN_STATES;
    const int first = block * kBlockGaps, last = std::min(n_ - 1, first + kBlockGaps);
    std::vector<double> scratch(static_cast<std::size_t>(kLanes) * S * (2 * S + 1));
    int t = first;
    for (; t + kLanes <= last; t += kLanes) {
        for (int l = 0; l < kLanes; ++l)
            if (t + 1 + l + kAhead < n_) prefetch_emission(t + 1 + l + kAhead);
        gap_group<kS, kLanes>(t, moves, scratch.data());
    }
    for (; t < last; ++t) gap_group<kS, 1>(t, moves, scratch.data());
    if (last == n_ - 1) window_posteriors<kS, 1>(n_ - 1);
}

// Viterbi in logarithms, from the log emissions. Each window's best previous states are kept
// as Back (a byte when the states fit in one), written in full before they are read. The
// states are taken W at a time in vectors (best_previous), then two at a time (S >= 2): each
// lane takes the same steps in the same order, so the path is the same for any W.
template <int kS, class Back, int W>
__attribute__((always_inline)) inline void ScaledChain::path_body(int *path) const {
    const int S = COPYHMM_CHAIN_STATES;
    const std::size_t cells = static_cast<std::size_t>(S) * S;
    // ln of the transition matrices: once per distinct gap when tabulated, else per gap.
    std::vector<double> log_table, buf(cells), log_m(cells);
    auto log_of = [](double p) { return p > 0.0 ? std::log(p) : -INFINITY; };
    if (tabulated_) {
        log_table.resize(matrices_.size());
        for (std::size_t c = 0; c < matrices_.size(); ++c) log_table[c] = log_of(matrices_[c]);
    }
    StateRow<kS> score_row(S), best_row(S);
    StateRow<kS> arg_row(S);  // the best previous state of each state, as a double
    double *score = score_row.data(), *best = best_row.data(), *arg = arg_row.data();
    const std::unique_ptr<Back[]> from(new Back[static_cast<std::size_t>(n_) * S]);
    const double *first = &log_f_[static_cast<std::size_t>(row_of_[0]) * S];
    for (int k = 0; k < S; ++k) score[k] = lead_state_ < 0 ? first[k] : first[k] + log_of(start_[k]);
    for (int t = 1; t < n_; ++t) {
        if (t + kAhead < n_) prefetch_row(&log_f_[static_cast<std::size_t>(row_of_[t + kAhead]) * S], S);
        const double *lm;
        if (tabulated_) {
            lm = &log_table[static_cast<std::size_t>(gaps_.of(t - 1)) * cells];
        } else {
            const double *m = matrix(t - 1, buf.data());
            for (std::size_t c = 0; c < cells; ++c) log_m[c] = log_of(m[c]);
            lm = log_m.data();
        }
        const double *e = &log_f_[static_cast<std::size_t>(row_of_[t]) * S];
        int j = 0;
        for (; j + W <= S; j += W) best_previous<W>(score, lm, S, j, best, arg);
        for (; W > 2 && j + 2 <= S; j += 2) best_previous<2>(score, lm, S, j, best, arg);
        // The last state of an odd count with the one before it, found again to the same bits.
        if (j < S) best_previous<2>(score, lm, S, S - 2, best, arg);
        Back *to = &from[static_cast<std::size_t>(t) * S];
        for (int j = 0; j < S; ++j) {
            score[j] = best[j] + e[j];
            to[j] = static_cast<Back>(arg[j]);
        }
    }
    int state = 0;
    for (int k = 1; k < S; ++k)
        if (score[k] > score[state]) state = k;
    for (int t = n_ - 1; t > 0; --t) {
        path[t] = state;
        state = from[static_cast<std::size_t>(t) * S + state];
    }
    path[0] = state;
}

template <int kS, class Back>
void ScaledChain::path_pass(int *path) const {
    path_body<kS, Back, 2>(path);
}

#if COPYHMM_WIDE_PATH
template <int kS, class Back>
__attribute__((target("avx2"))) void ScaledChain::wide_path_pass(int *path) const {
    path_body<kS, Back, 4>(path);
}
#endif

#undef COPYHMM_CHAIN_STATES

namespace {

// The ratio model's default nine states, and those with its states for amplifications added
// (up to five), get passes compiled for their number; any other number runs the general ones.
// Both forms take the same steps in the same order, so they give the same bits.
template <class Pass>
void with_compiled_states(int S, Pass pass) {
    switch (S) {
    case 9: pass(std::integral_constant<int, 9>{}); break;
    case 10: pass(std::integral_constant<int, 10>{}); break;
    case 11: pass(std::integral_constant<int, 11>{}); break;
    case 12: pass(std::integral_constant<int, 12>{}); break;
    case 13: pass(std::integral_constant<int, 13>{}); break;
    case 14: pass(std::integral_constant<int, 14>{}); break;
    default: pass(std::integral_constant<int, 0>{}); break;
    }
}

}  // namespace

void ScaledChain::forward() {
    with_compiled_states(S_, [this](auto s) { this->template forward_pass<decltype(s)::value>(); });
}

void ScaledChain::backward() {
    with_compiled_states(S_, [this](auto s) { this->template backward_pass<decltype(s)::value>(); });
}

void ScaledChain::block_expectations(int block, double *moves) {
    with_compiled_states(S_, [&](auto s) { this->template block_pass<decltype(s)::value>(block, moves); });
}

void ScaledChain::most_probable_path(int *path) const {
    if (S_ > 256) return path_pass<0, std::int32_t>(path);
#if COPYHMM_WIDE_PATH
    if (__builtin_cpu_supports("avx2"))
        return with_compiled_states(S_, [&](auto s) { this->template wide_path_pass<decltype(s)::value, std::uint8_t>(path); });
#endif
    with_compiled_states(S_, [&](auto s) { this->template path_pass<decltype(s)::value, std::uint8_t>(path); });
}

void ScaledChain::take_logs() {
    for_blocks(n_, threads_, [this](int first, int last) {
        for (int t = first; t < last; ++t) log_scale_[t] = std::log(log_scale_[t]);
    });
}

// Whether block's windows have their forward and backward values: its gaps read the forward
// values of their first windows and the backward values of both.
bool ScaledChain::block_ready(int block) const {
    const int first = block * kBlockGaps, last = std::min(n_ - 1, first + kBlockGaps);
    const int forward_needed = last == n_ - 1 ? n_ : last;
    return forward_done_.load(std::memory_order_acquire) >= forward_needed &&
           backward_done_.load(std::memory_order_acquire) <= first;
}

// The first ready block not yet taken, formed; whether there was one.
bool ScaledChain::take_block(BlockQueue &q, double *partial) {
    const std::size_t cells = static_cast<std::size_t>(S_) * S_;
    for (int i = 0; i < q.blocks; ++i) {
        if (q.taken[i].load(std::memory_order_relaxed) || !block_ready(i) || q.taken[i].exchange(true)) continue;
        block_expectations(i, &partial[i * cells]);
        q.done[i].store(true, std::memory_order_release);
        q.left.fetch_sub(1);
        return true;
    }
    return false;
}

namespace {

// Takes a sum for the calling thread unless another holds it or it is complete at `units`.
bool hold(std::atomic<int> &next, std::atomic<bool> &busy, int units) {
    return next.load(std::memory_order_acquire) < units && !busy.load(std::memory_order_relaxed) &&
           !busy.exchange(true, std::memory_order_acquire);
}

}  // namespace

// The normalisers of the windows the forward pass has finished replaced by their logarithms
// and added, in window order, with the windows' largest log emissions into the log-likelihood
// (as take_logs and summed_log_likelihood form them); whether any was added.
bool ScaledChain::follow_logs(BlockQueue &q) {
    if (!hold(q.logs.next, q.logs.busy, n_)) return false;
    const int from = q.logs.next.load(std::memory_order_relaxed);
    const int to = std::min(n_, forward_done_.load(std::memory_order_acquire));
    double total = q.log_likelihood;
    for (int t = from; t < to; ++t) {
        log_scale_[t] = std::log(log_scale_[t]);
        total += log_scale_[t] + top_[row_of_[t]];
    }
    q.log_likelihood = total;
    q.logs.next.store(std::max(from, to), std::memory_order_release);
    q.logs.busy.store(false, std::memory_order_release);
    return to > from;
}

// add(first, last) for the windows of each done block next in window order of sum s, block
// after block, on the thread that holds it; whether any block was added.
template <class Add>
bool ScaledChain::follow_blocks(BlockQueue &q, BlockQueue::Sum &s, Add add) const {
    if (!hold(s.next, s.busy, q.blocks)) return false;
    const int from = s.next.load(std::memory_order_relaxed);
    int b = from;
    for (; b < q.blocks && q.done[b].load(std::memory_order_acquire); ++b)
        add(b * kBlockGaps, std::min(n_ - 1, b * kBlockGaps + kBlockGaps));
    s.next.store(b, std::memory_order_release);
    s.busy.store(false, std::memory_order_release);
    return b > from;
}

// The state posteriors (in f_) of the done blocks' windows added into their emission rows,
// window after window.
bool ScaledChain::follow_rows(BlockQueue &q, ChainExpectations &out) const {
    const int S = S_;
    return follow_blocks(q, q.rows, [this, &out, S](int first, int last) {
        // The last window's posterior is formed in the last block.
        for (int t = first; t < (last == n_ - 1 ? n_ : last); ++t) {
            const double *post = &f_[static_cast<std::size_t>(t) * S];
            double *row = &out.row_posterior[static_cast<std::size_t>(row_of_[t]) * S];
            for (int k = 0; k < S; ++k) row[k] += post[k];
        }
    });
}

// The stays and changes of the done blocks' gaps added into their distinct gaps, gap after gap.
bool ScaledChain::follow_gaps(BlockQueue &q, ChainExpectations &out) const {
    const int S = S_;
    return follow_blocks(q, q.gaps, [this, &out, S](int first, int last) {
        for (int t = first; t < last; ++t) {
            const int g = gaps_.of(t);
            for (int j = 0; j < S; ++j) out.stays[static_cast<std::size_t>(g) * S + j] += stay_[static_cast<std::size_t>(t) * S + j];
            out.changes[g] += change_[t];
        }
    });
}

bool ScaledChain::finished(const BlockQueue &q) const {
    return q.left.load() == 0 && q.rows.next.load(std::memory_order_acquire) == q.blocks &&
           q.gaps.next.load(std::memory_order_acquire) == q.blocks && q.logs.next.load(std::memory_order_acquire) == n_;
}

// Blocks taken as the passes make them ready, and the sums in window order carried as far as
// the blocks and the forward pass allow, until all is done or a task has failed.
void ScaledChain::block_worker(BlockQueue &q, double *partial, ChainExpectations &out, PageQueue *pages) {
    while (!q.failed.load()) {
        bool did = follow_logs(q);
        const bool took = take_block(q, partial);
        did = follow_rows(q, out) || did;
        did = follow_gaps(q, out) || did;
        // While no block is ready, the storage's pages ahead of the passes.
        if (!took && pages && populate_chunk(*pages)) did = true;
        did = did || took;
        if (finished(q)) return;
        if (!did) std::this_thread::yield();
    }
}

ChainExpectations ScaledChain::expectations() {
    const int S = S_;
    ChainExpectations out;
    // Every window's posterior is formed in a block, so there is a block even without gaps.
    const int gaps = n_ - 1, blocks = std::max(1, (gaps + kBlockGaps - 1) / kBlockGaps);
    const std::size_t cells = static_cast<std::size_t>(S) * S;
    std::vector<double> partial(static_cast<std::size_t>(blocks) * cells, 0.0);
    out.row_posterior.assign(rows_ * S, 0.0);
    out.stays.assign(static_cast<std::size_t>(gaps_.n_distinct()) * S, 0.0);
    out.changes.assign(gaps_.n_distinct(), 0.0);
    BlockQueue q(blocks);
    PageQueue pages;
    PageQueue *const pending = pages_pending_ ? &pages : nullptr;
    pages_pending_ = false;
    forward_done_.store(0);
    backward_done_.store(n_);
    // The two passes, and beside them as many takers of blocks as there are threads: the
    // blocks where the passes have met are formed while the passes go on, and the sums that
    // read the windows in their order follow the forward pass and the blocks.
    parallel_for(2 + threads_, threads_, [this, &q, &partial, &out, pending](int i) {
        try {
            if (i == 0)
                forward();
            else if (i == 1)
                backward();
            else
                block_worker(q, partial.data(), out, pending);
        } catch (...) {
            q.failed.store(true);
            throw;
        }
    });
    out.log_likelihood = q.log_likelihood;
    out.moves.assign(cells, 0.0);
    for (int b = 0; b < blocks; ++b)
        for (std::size_t c = 0; c < cells; ++c) out.moves[c] += partial[b * cells + c];
    return out;
}

double ScaledChain::forward_log_likelihood() {
    forward();
    take_logs();
    return summed_log_likelihood();
}

double ScaledChain::log_likelihood() {
    if (pages_pending_) touch_pages();
    return forward_log_likelihood();
}

double ScaledChain::log_likelihood_and_path(int *path) {
    if (pages_pending_) touch_pages();
    // The log-likelihood is summed as soon as the forward pass ends, beside the path.
    double total = 0.0;
    parallel_for(2, threads_, [this, path, &total](int i) {
        if (i == 0) total = forward_log_likelihood();
        else most_probable_path(path);
    });
    return total;
}

double ScaledChain::log_likelihood_path_and_backward(int *path) {
    if (pages_pending_) touch_pages();
    double total = 0.0;
    parallel_for(3, threads_, [this, path, &total](int i) {
        if (i == 0) total = forward_log_likelihood();
        else if (i == 1) backward();
        else most_probable_path(path);
    });
    return total;
}

void ScaledChain::forward_and_backward() {
    if (pages_pending_) touch_pages();
    parallel_for(2, threads_, [this](int i) {
        if (i == 0) forward();
        else backward();
    });
}

// As window_posteriors forms them: f b / sum over the states of f b, the sum in state order.
void ScaledChain::state_posteriors(const int *state, double *out) const {
    const int S = S_;
    for_blocks(n_, threads_, [this, state, out, S](int first, int last) {
        for (int t = first; t < last; ++t) {
            if (state[t] < 0) {
                out[t] = std::nan("");
                continue;
            }
            const double *f = &f_[static_cast<std::size_t>(t) * S];
            const double *b = &b_[static_cast<std::size_t>(t) * S];
            double total = 0.0;
            for (int k = 0; k < S; ++k) total += f[k] * b[k];
            out[t] = (f[state[t]] * b[state[t]]) / total;
        }
    });
}

}  // namespace copyhmm
