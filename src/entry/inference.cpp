#include "core/eln_ops.h"
#include "entry/call_state.h"
#include "hmm/forward_backward.h"
#include "hmm/posterior.h"
#include "hmm/transition_logs.h"

namespace chmm {

WorkingSet::WorkingSet(int S, int T)
    : trans_mat(darray(S, S, T - 1)),
      states_vec(dintvector(T)),
      elnf_mat(dstrmatrix(T, S)),
      elnb_mat(dstrmatrix(T, S)),
      elnP_k(dstrmatrix(T, S)),
      elnP_klt(dstrarray(S, S, T - 1)),
      eln_emis_mat(dstrmatrix(T, S)),
      P_klt(darray(S, S, T - 1)),
      x_vec(dvector(S)),
      p_mat_new(dmatrix(S, S)),
      p_mat_star(dmatrix(S, S)),
      p_mat_diff(dmatrix(S, S)),
      P_k(dmatrix(T, S)),
      p_mat(dmatrix(S, S)),
      eln_emis_prob_mat(dstrmatrix(T, S)) {}

WorkingSet::~WorkingSet() {
    free_dvector(x_vec);
    free_dintvector(states_vec);
    free_darray(trans_mat);
    free_darray(P_klt);
    free_dstrmatrix(eln_emis_mat);
    free_dmatrix(p_mat_new);
    free_dmatrix(p_mat_star);
    free_dmatrix(p_mat_diff);
    free_dmatrix(p_mat);
    free_dmatrix(P_k);
    free_dstrmatrix(elnf_mat);
    free_dstrmatrix(elnb_mat);
    free_dstrmatrix(elnP_k);
    free_dstrarray(elnP_klt);
    free_dstrmatrix(eln_emis_prob_mat);
}

namespace {

// The forward, backward and posterior passes; the entry has checked S >= 2 and T >= 1.
template <class Logs>
void run_passes(const CallInputs &in, WorkingSet &w, const Logs &logs) {
    const int S = in.S;
    const int T = in.T;
    forward_pass(T, S, w.eln_emis_mat, logs, w.elnf_mat);
    backward_pass(T, S, w.eln_emis_mat, logs, w.elnb_mat);
    state_posteriors(T, S, w.elnf_mat, w.elnb_mat, w.elnP_k);
    pair_posteriors(T, S, w.elnf_mat, w.elnb_mat, logs, w.eln_emis_mat, w.elnP_klt);
}

}  // namespace

void posterior_passes(const CallInputs &in, const CallModel &m, WorkingSet &w) {
    if (m.transitions.has_logs())
        run_passes(in, w, LogsOfTable(m.transitions, in.S));
    else
        run_passes(in, w, LogsOfMatrices(w.trans_mat));
}

void inference_pass(const CallInputs &in, CallModel &m, WorkingSet &w, double r_sub,
                    TraceLog &log) {
    const int S = in.S;
    const int T = in.T;
    m.transitions.set(w.p_mat_star, r_sub);
    m.transitions.write(w.trans_mat);
    log.transition_matrices(w.trans_mat, T, S);
    // Each pass writes only its own matrix, so the records may follow all four passes.
    posterior_passes(in, m, w);
    log.forward(w.elnf_mat, T, S);
    log.backward(w.elnb_mat, T, S);
    log.state_posteriors(w.elnP_k, T, S);
    for (int t = 0; t < T - 1; ++t)
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) w.P_klt[t][k][l] = chmm::eexp(w.elnP_klt[t][k][l]);
}

void decode_states(const CallInputs &in, WorkingSet &w, int *states_guess) {
    for (int t = 0; t < in.T; ++t) {
        for (int l = 0; l < in.S; ++l) w.P_k[t][l] = chmm::eexp(w.elnP_k[t][l]);
        w.states_vec[t] = max_which(w.P_k[t], in.S);
    }
    for (int t = 0; t < in.T; ++t) states_guess[t] = w.states_vec[t];
}

}  // namespace chmm
