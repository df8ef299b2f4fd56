/* copyhmm: copy-number segmentation of paired read counts with a hidden Markov model.
 *
 * Plain C interface. Every function below is exported under its own name; nothing else is.
 * Matrices are row-pointer matrices (a vector of row pointers ended by a null slot), three-index
 * arrays are vectors of such matrices ended by a null slot; see the allocators below.
 */
#ifndef COPYHMM_H
#define COPYHMM_H

#include <stdint.h>

#if defined(COPYHMM_BUILDING)
#define COPYHMM_API __attribute__((visibility("default")))
#else
#define COPYHMM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define COPYHMM_VERSION "0.1.0"

/* An extended logarithm: numval is ln(value) when logind is 0; logind 1 marks the value 0
 * (log-zero), always written as numval 0.1, logind 1. */
typedef struct eln_value {
    double numval;
    int32_t logind;
} eln_value;

/* ---- Allocation. Every request goes through malloc_or_exit, which ends the process with
 * status 1 and a message on standard error when memory is exhausted (in the R package's build,
 * the call ends instead with an R error carrying the message, its memory released). A negative
 * count is treated as 0. */

/* Returns size bytes, or prints "<file>, line <line>, <name>():unable to allocate <size> bytes,
 * calling exit()" on standard error and exits with status 1. */
COPYHMM_API void *malloc_or_exit(uint64_t size, const char *file, int line, const char *name);
/* Flat vectors of n elements, contents undefined, no terminator. */
COPYHMM_API double *dvector(int n);
COPYHMM_API void free_dvector(double *v);
COPYHMM_API int32_t *dintvector(int n);
COPYHMM_API void free_dintvector(int32_t *v);
COPYHMM_API eln_value *dstrvector(int n);
COPYHMM_API void free_dstrvector(eln_value *v);
COPYHMM_API double **dpvector(int n);
/* Releases the block held in slot 0 of v; v itself stays allocated. */
COPYHMM_API void free_dpvector(double **v);
COPYHMM_API eln_value **dpstrvector(int n);
COPYHMM_API void free_dpstrvector(eln_value **v);
/* rows separately allocated rows of cols elements, then a null terminator slot. */
COPYHMM_API double **dmatrix(int rows, int cols);
COPYHMM_API void free_dmatrix(double **m);
COPYHMM_API eln_value **dstrmatrix(int rows, int cols);
COPYHMM_API void free_dstrmatrix(eln_value **m);
/* count matrices of rows x cols, then a null terminator slot. */
COPYHMM_API double ***darray(int rows, int cols, int count);
COPYHMM_API void free_darray(double ***a);
COPYHMM_API eln_value ***dstrarray(int rows, int cols, int count);
COPYHMM_API void free_dstrarray(eln_value ***a);

/* ---- Extended-logarithm arithmetic. */

/* ln x, or log-zero when x equals 0. */
COPYHMM_API eln_value eln(double x);
/* The plain value: 0.0 for log-zero, else exp(numval). */
COPYHMM_API double eexp(eln_value a);
/* The sum of the two represented values. */
COPYHMM_API eln_value elnsum(eln_value a, eln_value b);
/* The product of the two represented values. */
COPYHMM_API eln_value elnproduct(eln_value a, eln_value b);
/* The represented value times e^c. */
COPYHMM_API eln_value elnadd(eln_value a, double c);
/* The represented value raised to the power c. */
COPYHMM_API eln_value elntimes(eln_value a, double c);
/* The plain value x raised to the power p. */
COPYHMM_API eln_value elnpower(double x, double p);

/* ---- Math and array helpers. */

/* Sum of v[0..n-1], ascending. */
COPYHMM_API double sum_vec(int n, double *v);
/* Dot product of a and b, ascending. */
COPYHMM_API double a_multi_b(int n, double *a, double *b);
/* c (rows_a x cols_b) receives a (rows_a x inner) times b (inner x cols_b). */
COPYHMM_API void a_multi_b_mat(int rows_a, int inner, int cols_b, double **a, double **b,
                               double **c);
/* The library's own ln Gamma(x) (Stirling series); 1.0e308 for x <= 0. */
#ifdef __cplusplus
COPYHMM_API double lgamma(double x) noexcept;
#else
COPYHMM_API double lgamma(double x);
#endif
/* n! in 32-bit arithmetic (modulo 2^32, read as signed); 1 for n <= 1. */
COPYHMM_API int32_t factorial(int n);
/* ln(n!) as the ascending sum ln 2 + ... + ln n; 0.0 for n <= 1. */
COPYHMM_API double factsum(int n);
/* Largest element, starting from -32000.0. */
COPYHMM_API double max_array(double *v, int n);
COPYHMM_API double max_2Darray(double **m, int rows, int cols);
/* Index of the first largest element (strictly greater than -32000.0 to count); 0 if none. */
COPYHMM_API int max_which(double *v, int n);

/* ---- HMM inference. */

/* trans_mat[t] (t = 0..T-2) from the rates p_mat, the decay rate r and the gaps of pos_vec.
 * Returns 0.0. */
COPYHMM_API double trans_mat_func(int n_states, int n_obs, double r, double **p_mat,
                                  double *pos_vec, double ***trans_mat);
/* Emission log-probabilities, T x S, of the Gamma-Poisson model. Returns ln 1. */
COPYHMM_API eln_value eln_emis_prob_func(int n_obs, int n_states, double alpha, double beta,
                                         int *sample_vec, int *control_vec, double *K_vec,
                                         double c0, eln_value **eln_emis_mat);
/* Forward matrix; the chain starts in state 1. The third argument is not read. Returns 0. */
COPYHMM_API int elnfwd_mat_func(int n_obs, int n_states, void *reserved, eln_value **eln_emis_mat,
                                double ***trans_mat, eln_value **elnf_mat);
/* Backward matrix. The third argument is not read. Returns 0. */
COPYHMM_API int elnbwd_mat_func(int n_obs, int n_states, void *reserved, eln_value **eln_emis_mat,
                                double ***trans_mat, eln_value **elnb_mat);
/* State posteriors, normalised per observation. Returns 0. */
COPYHMM_API int elnP_k_mat_func(int n_obs, int n_states, eln_value **elnf_mat,
                                eln_value **elnb_mat, eln_value **elnP_k);
/* Pairwise posteriors, normalised per gap over all S*S pairs. Returns 0. */
COPYHMM_API int elnP_klt_mat_func(int n_obs, int n_states, eln_value **elnf_mat,
                                  eln_value **elnb_mat, double ***trans_mat,
                                  eln_value **eln_emis_mat, eln_value ***elnP_klt);

/* ---- Parameter estimation: golden-section searches and their objectives. */

/* Lower end of the bracket of row k's normaliser: the expected moves out of k. */
COPYHMM_API double p_find_llimit_func(int n_states, int n_obs, double *pos_vec, int k, double r,
                                      double ***P_klt);
/* Negated expected log-likelihood of the moves from k under normaliser x, plus a penalty. */
COPYHMM_API double p_find_mat_func(int n_states, int n_obs, double x, double *pos_vec, int k,
                                   double r, double ***P_klt, double p_weight);
/* Fitted normaliser of row k. */
COPYHMM_API double optimize_p(int n_states, int n_obs, double *pos_vec, int k, double r,
                              double ***P_klt, double p_weight);
/* Negated expected log-likelihood of all transitions under decay rate r. */
COPYHMM_API double r_find_func(int n_states, int n_obs, double r, double **p_mat, double *pos_vec,
                               double ***P_klt);
/* Fitted decay rate in (0, 1). */
COPYHMM_API double optimize_r(int n_states, int n_obs, double **p_mat, double *pos_vec,
                              double ***P_klt);
/* Negated log-likelihood of every observation in state col. */
COPYHMM_API double lik_hood_func(int n_obs, int n_states, int col, double alpha, double beta,
                                 int *sample_vec, int *control_vec, double *K_vec, double c0);
/* Negated log-likelihood weighted by the state posteriors P_k. */
COPYHMM_API double alpha_beta_find_func(int n_states, int n_obs, double alpha, double beta,
                                        int *sample_vec, int *control_vec, double *K_vec,
                                        double c0, double **P_k);
COPYHMM_API double optimize_alpha(int n_states, int n_obs, double beta, int *sample_vec,
                                  int *control_vec, double *K_vec, double c0, double **P_k);
COPYHMM_API double optimize_beta(int n_states, int n_obs, double alpha, int *sample_vec,
                                 int *control_vec, double *K_vec, double c0, double **P_k);
COPYHMM_API double optimize_lik_hood_alpha(int n_obs, int n_states, int col, double beta,
                                           int *sample_vec, int *control_vec, double *K_vec,
                                           double c0);
COPYHMM_API double optimize_lik_hood_beta(int n_obs, int n_states, int col, double alpha,
                                          int *sample_vec, int *control_vec, double *K_vec,
                                          double c0);

/* ---- Entry point: 22 pointers, as R's .C passes them.
 * in: n_states, n_obs, alpha, beta, sample_vec, control_vec, pos_vec, K_vec, c0, r,
 *     p_mat (S*S, column by column), p_weight_vec, log_file[0] (trace-log path, appended to);
 * out: states_guess (T), n_iter, alpha_beta_diff, alpha_out, beta_out, r_out;
 * reserved_7, reserved_8, reserved_13: never read.
 * Rejects n_states < 2, n_obs < 1 or a missing log path with one line on standard error and
 * n_iter[0] = 0. */
COPYHMM_API void CNV_HMM_func_1(int *n_states, int *n_obs, double *alpha, double *beta,
                                int *sample_vec, int *control_vec, void *reserved_7,
                                void *reserved_8, double *pos_vec, double *K_vec, double *c0,
                                int *states_guess, void *reserved_13, double *r, double *p_mat,
                                double *p_weight_vec, int *n_iter, double *alpha_beta_diff,
                                double *alpha_out, double *beta_out, double *r_out,
                                char **log_file);

#ifdef __cplusplus
}
#endif

#endif
