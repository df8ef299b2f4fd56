// The inputs and the working set of one call of CNV_HMM_func_1, shared by the inference pass,
// the state decoding and the fitting schedule.
#ifndef COPYHMM_ENTRY_CALL_STATE_H
#define COPYHMM_ENTRY_CALL_STATE_H

#include "copyhmm.h"
#include "entry/trace_log.h"
#include "hmm/emission_model.h"
#include "hmm/gap_table.h"
#include "hmm/transition_table.h"

namespace chmm {

struct CallInputs {
    int S, T;
    double alpha, beta, c0, r;
    int *sample_vec, *control_vec;
    double *pos_vec, *K_vec, *p_weight_vec;
};

// What the call derives once from its inputs: the data-only terms of the emission model, the
// distinct gaps of the coordinates and the per-gap transition tables of the inference pass.
struct CallModel {
    EmissionData emission;
    GapTable gaps;
    TransitionTable transitions;

    explicit CallModel(const CallInputs &in)
        : emission(in.T, in.S, in.sample_vec, in.control_vec, in.K_vec, in.c0),
          gaps(in.T, in.pos_vec),
          transitions(gaps, in.S) {}
};

// The fifteen working objects, allocated in this order and released in the entry's order.
struct WorkingSet {
    double ***trans_mat;
    int *states_vec;
    eln_value **elnf_mat, **elnb_mat, **elnP_k;
    eln_value ***elnP_klt;
    eln_value **eln_emis_mat;
    double ***P_klt;
    double *x_vec;
    double **p_mat_new, **p_mat_star, **p_mat_diff;
    double **P_k;
    double **p_mat;
    eln_value **eln_emis_prob_mat;

    WorkingSet(int S, int T);
    ~WorkingSet();
    WorkingSet(const WorkingSet &) = delete;
    WorkingSet &operator=(const WorkingSet &) = delete;
};

// Transition matrices, forward, backward and posteriors under (p_mat_star, r_sub), with their
// records; P_klt receives the linear pairwise posteriors.
void inference_pass(const CallInputs &in, CallModel &m, WorkingSet &w, double r_sub,
                    TraceLog &log);

// Forward, backward, state and pairwise posteriors over eln_emis_mat and the transition
// matrices of the last inference pass, without records.
void posterior_passes(const CallInputs &in, const CallModel &m, WorkingSet &w);

// P_k from elnP_k, and each observation's state of largest posterior (the lowest on ties) into
// states_vec and states_guess.
void decode_states(const CallInputs &in, WorkingSet &w, int *states_guess);

struct SubIterationResult {
    double r_star, eps_p_r_pi;
};

// One sub-iteration under (p_mat_star, r_sub): the inference pass, the refit of every rate row
// into p_mat_new and of r, and their records; p_mat_star receives p_mat_new.
SubIterationResult sub_iteration(const CallInputs &in, CallModel &m, WorkingSet &w,
                                 double r_sub, TraceLog &log);

struct ScheduleResult {
    int n_iter;
    double alpha_beta_diff, alpha, beta, r;
};

// Initial emission rounds, then outer iterations of sub-iterations and emission refits.
ScheduleResult run_schedule(const CallInputs &in, CallModel &m, WorkingSet &w,
                            int *states_guess, TraceLog &log);

}  // namespace chmm

#endif
