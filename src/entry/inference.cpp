/*
 * Allocates the arrays of one call and runs the inference step over them. A step loads the rates
 * and the decay rate into the transition model, runs the forward and backward passes, combines
 * both into pairwise posteriors and hands excerpts to the trace log. Decoding reads the forward
 * and backward matrices left in the working set, so it needs a finished step before it.
 */
#include <cstdlib>

#include "core/buffer.h"
#include "core/eln_ops.h"
#include "core/flat_alloc.h"
#include "core/parallel_for.h"
#include "entry/call_state.h"
#include "hmm/forward_backward.h"
#include "hmm/posterior.h"
#include "hmm/transition_logs.h"

namespace copyhmm {

namespace {

int at_most(int n, int cap) { return n < cap ? n : cap; }
// A negative size becomes 0 here, since a plain cast would wrap -1 to 2^64 - 1.
uint64_t count_of(int n) { return n < 0 ? 0 : static_cast<uint64_t>(n); }

}  // namespace

WorkingSet::WorkingSet(int S_, int T_)
    : S(S_), T(T_), trans_rows(at_most(T_ - 1, kExcerptRows)), rows(at_most(T_, kExcerptRows)) {
    const uint64_t cells = count_of(S) * count_of(S);
    // A constructor that throws never has its destructor run, so what was already allocated is
    // freed here before the exception goes on.
    try {
        trans_first = flat_dvector(count_of(trans_rows) * cells);
        elnf = flat_dstrvector(count_of(T) * count_of(S));
        elnb = flat_dstrvector(count_of(T) * count_of(S));
        elnP_k_first = flat_dstrvector(count_of(rows) * count_of(S));
        emis_first = flat_dstrvector(count_of(rows) * count_of(S));
        P_klt = flat_dvector(count_of(T - 1) * cells);
        x_vec = dvector(S);
        p_mat_new = dmatrix(S, S);
        p_mat_star = dmatrix(S, S);
        p_mat_diff = dmatrix(S, S);
        P_k = flat_dvector(count_of(T) * count_of(S));
        p_mat = dmatrix(S, S);
    } catch (...) {
        release();
        throw;
    }
}

namespace {

template <typename P>
void release_made(P p, void (*release)(P)) {
    if (p != nullptr) release(p);
}

}  // namespace

// Flat blocks go to std::free, which accepts null itself; the others go through release_made. The
// pointers keep their old values, so a set may be released only once.
void WorkingSet::release() {
    release_made(x_vec, free_dvector);
    std::free(trans_first);
    std::free(P_klt);
    std::free(emis_first);
    release_made(p_mat_new, free_dmatrix);
    release_made(p_mat_star, free_dmatrix);
    release_made(p_mat_diff, free_dmatrix);
    release_made(p_mat, free_dmatrix);
    std::free(P_k);
    std::free(elnf);
    std::free(elnb);
    std::free(elnP_k_first);
}

void write_emission_excerpt(const CallModel &m, WorkingSet &w) {
    const EmissionMatrix emis = m.emission_matrix();
    for (int t = 0; t < w.rows; ++t)
        for (int k = 0; k < w.S; ++k) w.emis_first[static_cast<int64_t>(t) * w.S + k] = emis[t][k];
}

namespace {

// The pairwise posteriors of gaps first .. last - 1, each gap's formed in scratch of its own and
// stored as probabilities.
template <class Logs>
void pair_probabilities(const CallModel &m, WorkingSet &w, const Logs &logs, int first, int last) {
    const int S = w.S;
    Buffer<eln_value> term(static_cast<int64_t>(S) * S), tail(S);
    eln_value *cells = term.data();
    double *P_klt = w.P_klt;
    // The count passed is one more than last, as n observations have n - 1 gaps: for gaps 3 to 5,
    // first is 3, last is 6 and the count is 7.
    pair_posteriors_by_gap(
        last + 1, S, first, w.elnf_mat(), w.elnb_mat(), logs, m.emission_matrix(), tail.data(),
        [cells, S](int, int j, int k) -> eln_value & { return cells[j * S + k]; },
        [P_klt, S](int t, int j, int k, eln_value value) {
            P_klt[(static_cast<int64_t>(t) * S + j) * S + k] = copyhmm::eexp(value);
        });
}

// The forward and backward passes side by side, then the pairwise posteriors in blocks of gaps;
// every value is formed as on one thread. The entry has checked S >= 2 and T >= 1.
template <class Logs>
void run_passes(const CallInputs &in, const CallModel &m, WorkingSet &w, const Logs &logs) {
    const int S = in.S;
    const int T = in.T;
    const EmissionMatrix emis = m.emission_matrix();
    parallel_for(2, in.threads, [&](int i) {
        if (i == 0)
            forward_pass(T, S, emis, logs, w.elnf_mat());
        else
            backward_pass(T, S, emis, logs, w.elnb_mat());
    });
    // Every gap draws on both finished matrices, so this cannot join the loop above. Blocks write
    // separate stretches of P_klt, and T = 1 leaves no gaps.
    for_blocks(T - 1, in.threads, [&](int first, int last) { pair_probabilities(m, w, logs, first, last); });
}

}  // namespace

void posterior_passes(const CallInputs &in, const CallModel &m, WorkingSet &w) {
    if (m.transitions.has_logs())
        run_passes(in, m, w, LogsOfTable(m.transitions, in.S));
    else
        run_passes(in, m, w, LogsOfEntries(m.transitions));
}

void inference_pass(const CallInputs &in, CallModel &m, WorkingSet &w, double r_sub,
                    TraceLog &log) {
    const int S = in.S;
    const int T = in.T;
    // The new rates must be in the transition model first, because the excerpt and both passes
    // read them from there.
    m.transitions.set(w.p_mat_star, r_sub);
    m.transitions.write_first(w.trans_rows, w.trans_first);
    log.transition_matrices(w.trans_first, T, S);
    // Each pass writes only its own matrix, so the records may follow all the passes.
    posterior_passes(in, m, w);
    log.forward(w.elnf, T, S);
    log.backward(w.elnb, T, S);
    // Only the rows the log shows are formed; decode_states works out the posteriors of all T rows
    // afresh.
    for (int t = 0; t < w.rows; ++t) {
        const int64_t row = static_cast<int64_t>(t) * S;
        state_posterior_row(S, &w.elnf[row], &w.elnb[row], &w.elnP_k_first[row]);
    }
    log.state_posteriors(w.elnP_k_first, T, S);
}

// The matrices read here stem from the last inference_pass, which ran before that sub-iteration's
// refit, so the states follow the rates that entered the refit, not its result.
void decode_states(const CallInputs &in, WorkingSet &w, int *states_guess) {
    const int S = in.S;
    for_blocks(in.T, in.threads, [&](int first, int last) {
        Buffer<eln_value> post(S);
        for (int t = first; t < last; ++t) {
            const int64_t row = static_cast<int64_t>(t) * S;
            state_posterior_row(S, &w.elnf[row], &w.elnb[row], post.data());
            for (int l = 0; l < S; ++l) w.P_k[row + l] = copyhmm::eexp(post[l]);
            states_guess[t] = max_which(&w.P_k[row], S);
        }
    });
}

}  // namespace copyhmm
