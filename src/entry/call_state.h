// The inputs and the working set of one call of CNV_HMM_func_1, shared by the inference pass,
// the state decoding and the fitting schedule.
#ifndef COPYHMM_ENTRY_CALL_STATE_H
#define COPYHMM_ENTRY_CALL_STATE_H

#include "copyhmm.h"
#include "core/flat_rows.h"
#include "entry/trace_log.h"
#include "hmm/emission_model.h"
#include "hmm/gap_table.h"
#include "hmm/transition_table.h"

namespace copyhmm {

struct CallInputs {
    int S, T;
    double alpha, beta, c0, r;
    int *sample_vec, *control_vec;
    double *pos_vec, *K_vec, *p_weight_vec;
    // How many threads the passes and the searches may use; results and trace log do not
    // depend on it. Output to the console and the trace log stays on the calling thread.
    int threads = 1;
};

// What the call derives once from its inputs: the data-only terms of the emission model, the
// distinct gaps of the coordinates and the per-gap transition tables of the inference pass; and
// the emission terms under the current (alpha, beta), from which the passes read the emission
// matrix entry by entry.
struct CallModel {
    EmissionData emission;
    GapTable gaps;
    TransitionTable transitions;
    EmissionTerms terms;

    explicit CallModel(const CallInputs &in)
        : emission(in.T, in.S, in.sample_vec, in.control_vec, in.K_vec, in.c0),
          gaps(in.T, in.pos_vec),
          transitions(gaps, in.S),
          terms(emission, 1) {}

    // The emission matrix under the last set_emission().
    EmissionMatrix emission_matrix() const { return EmissionMatrix(terms); }
    void set_emission(double alpha, double beta) { terms.set(0, alpha, beta, 0, emission.n_states()); }
};

// The working objects, allocated in this order and released in the entry's order; an allocation
// failure that unwinds releases those already made. Only what a later step reads is kept whole:
// the forward and backward matrices, the pairwise posteriors as probabilities and the state
// posteriors as probabilities, each one flat block. The transition matrices, the emission
// matrix and the state posteriors in extended logarithms are kept for the rows the trace log
// shows (the first kExcerptRows), the other rows formed where they are read.
struct WorkingSet {
    static constexpr int kExcerptRows = TraceLog::kExcerptRows;

    int S, T;
    int trans_rows, rows;        // min(T - 1, 30) and min(T, 30)
    double *trans_first = nullptr;             // trans_rows matrices of S x S
    eln_value *elnf = nullptr, *elnb = nullptr;   // T x S
    eln_value *elnP_k_first = nullptr;         // rows x S
    eln_value *emis_first = nullptr;           // rows x S
    double *P_klt = nullptr;                   // T - 1 matrices of S x S
    double *x_vec = nullptr;
    double **p_mat_new = nullptr, **p_mat_star = nullptr, **p_mat_diff = nullptr;
    double *P_k = nullptr;                     // T x S
    double **p_mat = nullptr;

    WorkingSet(int S, int T);
    ~WorkingSet() { release(); }
    WorkingSet(const WorkingSet &) = delete;
    WorkingSet &operator=(const WorkingSet &) = delete;

    FlatRows<eln_value> elnf_mat() const { return FlatRows<eln_value>(elnf, S); }
    FlatRows<eln_value> elnb_mat() const { return FlatRows<eln_value>(elnb, S); }
    FlatMatrices<const double> pairs() const { return FlatMatrices<const double>(P_klt, S, S); }
    FlatRows<const double> state_probabilities() const { return FlatRows<const double>(P_k, S); }

private:
    void release();
};

// Rows 0 to min(T, 30) - 1 of the emission matrix under the last set_emission() into emis_first.
void write_emission_excerpt(const CallModel &m, WorkingSet &w);

// Transition matrices, forward, backward and posteriors under (p_mat_star, r_sub), with their
// records; P_klt receives the linear pairwise posteriors.
void inference_pass(const CallInputs &in, CallModel &m, WorkingSet &w, double r_sub,
                    TraceLog &log);

// Forward, backward and pairwise posteriors over the emission terms and the transition tables
// of the last inference pass, without records; P_klt receives the linear pairwise posteriors.
void posterior_passes(const CallInputs &in, const CallModel &m, WorkingSet &w);

// P_k, the state posteriors of the last passes as probabilities, and each observation's state
// of largest posterior (the lowest on ties) into states_guess.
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

}  // namespace copyhmm

#endif
