// CNV_HMM_func_1: the library's entry point, called by R's .C with 22 pointers; the same call
// on threads for the segmentation layer.
#include <cstddef>
#include <cstdio>
#include <optional>

#include "core/console.h"
#include "entry/call_state.h"
#include "entry/cnv_hmm.h"

namespace {

// Rejects sizes the model cannot serve and a missing trace-log path, before anything is
// allocated or opened; the caller sees n_iter 0, which no run produces.
bool valid_call(const int *n_states, const int *n_obs, char **log_file, int *n_iter) {
    const char *problem = nullptr;
    char detail[96] = "";
    if (n_states == nullptr) {
        problem = "'n_states' is missing";
    } else if (*n_states < 2) {
        std::snprintf(detail, sizeof detail, "'n_states' must be at least 2, got %d", *n_states);
        problem = detail;
    } else if (n_obs == nullptr) {
        problem = "'n_obs' is missing";
    } else if (*n_obs < 1) {
        std::snprintf(detail, sizeof detail, "'n_obs' must be at least 1, got %d", *n_obs);
        problem = detail;
    } else if (log_file == nullptr || log_file[0] == nullptr) {
        problem = "'log_file' must name a trace-log path, got none";
    }
    if (problem == nullptr) return true;
    char text[160];
    std::snprintf(text, sizeof text, "CNV_HMM_func_1: %s\n", problem);
    copyhmm::console_error(text);
    if (n_iter != nullptr) n_iter[0] = 0;
    return false;
}

}  // namespace

namespace copyhmm {

void whole_call(int *n_states, int *n_obs, double *alpha, double *beta, int *sample_vec,
                int *control_vec, double *pos_vec, double *K_vec, double *c0, int *states_guess,
                double *r, double *p_mat, double *p_weight_vec, int *n_iter,
                double *alpha_beta_diff, double *alpha_out, double *beta_out, double *r_out,
                char **log_file, int threads, EndNote note) {
    if (!valid_call(n_states, n_obs, log_file, n_iter)) return;
    const copyhmm::CallInputs in{*n_states,  *n_obs,      *alpha,  *beta, *c0,         *r,
                              sample_vec, control_vec, pos_vec, K_vec, p_weight_vec, threads};
    const int S = in.S;
    const int T = in.T;
    // The working set is allocated before the trace log is opened and released before it is
    // closed.
    std::optional<copyhmm::WorkingSet> working;
    working.emplace(S, T);
    copyhmm::WorkingSet &w = *working;
    copyhmm::CallModel model(in);
    copyhmm::TraceLog log(log_file[0]);

    log.counts(sample_vec, control_vec, T);
    log.start_parameters(in.alpha, in.beta);
    // The caller's matrix arrives column by column: the rate from k to l is p_mat[k + l S],
    // an index formed in 64 bits (l S leaves int from S = 46341 on).
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l)
            w.p_mat[k][l] = p_mat[k + static_cast<std::size_t>(l) * static_cast<std::size_t>(S)];
    log.caller_rates(w.p_mat, S);
    log.multipliers(K_vec, S);
    log.c0(in.c0);
    model.set_emission(in.alpha, in.beta);
    copyhmm::write_emission_excerpt(model, w);
    log.start_emission_matrix(w.emis_first, T, S);

    const copyhmm::ScheduleResult result = copyhmm::run_schedule(in, model, w, states_guess, log);
    n_iter[0] = result.n_iter;
    alpha_beta_diff[0] = result.alpha_beta_diff;
    alpha_out[0] = result.alpha;
    beta_out[0] = result.beta;
    r_out[0] = result.r;
    if (note == EndNote::printed) copyhmm::console_print("done. \n");
    working.reset();
}

}  // namespace copyhmm

extern "C" void CNV_HMM_func_1(int *n_states, int *n_obs, double *alpha, double *beta,
                               int *sample_vec, int *control_vec, void *, void *,
                               double *pos_vec, double *K_vec, double *c0, int *states_guess,
                               void *, double *r, double *p_mat, double *p_weight_vec,
                               int *n_iter, double *alpha_beta_diff, double *alpha_out,
                               double *beta_out, double *r_out, char **log_file) {
    copyhmm::whole_call(n_states, n_obs, alpha, beta, sample_vec, control_vec, pos_vec, K_vec, c0,
                     states_guess, r, p_mat, p_weight_vec, n_iter, alpha_beta_diff, alpha_out,
                     beta_out, r_out, log_file, 1, copyhmm::EndNote::printed);
}
