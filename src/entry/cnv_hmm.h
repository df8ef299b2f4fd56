// The whole call of CNV_HMM_func_1 with a thread count, for callers inside the library. The
// arguments are those of the entry point (include/copyhmm.h) without the three it never reads;
// threads: how many threads its passes and searches may use, with the same outputs and trace
// log on any count. Console output stays on the calling thread. note: whether a call that ran
// ends by printing the entry point's "done. \n"; a fit of the genome pipeline leaves it out, so
// that the console shows only what the fit has to report (a search stopped at its cap).
#ifndef COPYHMM_ENTRY_CNV_HMM_H
#define COPYHMM_ENTRY_CNV_HMM_H

namespace copyhmm {

enum class EndNote { printed, left_out };

void whole_call(int *n_states, int *n_obs, double *alpha, double *beta, int *sample_vec,
                int *control_vec, double *pos_vec, double *K_vec, double *c0, int *states_guess,
                double *r, double *p_mat, double *p_weight_vec, int *n_iter,
                double *alpha_beta_diff, double *alpha_out, double *beta_out, double *r_out,
                char **log_file, int threads, EndNote note);

}  // namespace copyhmm

#endif
