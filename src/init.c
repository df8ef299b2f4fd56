/* Registration of the native routines for R's .C interface. */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>
#include <R_ext/GraphicsEngine.h> /* R_interrupts_pending */

#include "copyhmm.h"
#include "copyhmm_segment.h"
#include "capi/r_routines.h"

/* The routines that allocate outside the genome pipeline's guard, registered through the
 * wrappers in console_r.cpp that turn exhausted memory into an R error. */
void copyhmm_r_cnv_hmm(int *n_states, int *n_obs, double *alpha, double *beta, int *sample_vec,
                       int *control_vec, void *reserved_7, void *reserved_8, double *pos_vec,
                       double *K_vec, double *c0, int *states_guess, void *reserved_13, double *r,
                       double *p_mat, double *p_weight_vec, int *n_iter, double *alpha_beta_diff,
                       double *alpha_out, double *beta_out, double *r_out, char **log_file);
/* R's .C hands over bare pointers with no lengths, so n_obs is what tells the routine how far
   sample and control run. The result goes into c0, a vector the R caller allocates beforehand.
   This prototype is written by hand, so a change to the definition's parameters has to be repeated
   here, in c0_types and in the table row. */
void copyhmm_r_estimate_c0(int *n_obs, int *sample, int *control, double *c0);
/* n_states comes after the two count vectors, not first as in copyhmm_r_fit_chromosome. Both
   scalars are integers, so the type check would not notice them being swapped. */
void copyhmm_r_estimate_c0_states(int *n_obs, int *sample, int *control, int *n_states,
                                  double *K_vec, double *c0);
/* chrom is an integer vector, so chromosome names have to become codes in R first; a character
   vector is refused by unit_types before the call. */
void copyhmm_r_coordinate_unit(int *n_obs, int *chrom, double *start, double *end, double *unit);
/* The 21 parameters line up one for one with fit_types: four integers, ten doubles, the string
   log_file at 15, then state and n_iter as integers and four doubles. Moving one parameter means
   moving its entry there too. */
void copyhmm_r_fit_chromosome(int *n_states, int *n_obs, int *sample, int *control,
                              double *start, double *end, double *unit, double *K_vec, double *c0,
                              double *alpha, double *beta, double *r, double *p_mat,
                              double *p_weight, char **log_file, int *state, int *n_iter,
                              double *alpha_beta_diff, double *alpha_out, double *beta_out,
                              double *r_out);

/* .C wrappers for R's tests and the version handshake. */
static void copyhmm_lgamma_c(double *x, int *n, double *out) {
    /* A zero or negative n writes nothing. x and out both need at least n elements, which .C does
       not check; for n = 3 the loop reads x[0] to x[2] and fills out[0] to out[2]. */
    for (int i = 0; i < *n; ++i) out[i] = lgamma(x[i]);
}

/* Only the pointer in the first element is replaced; the caller's string buffer is not written to,
   so its length does not matter. R copies the text into a new R string after the call, so pointing
   at constant storage works. The caller has to pass a character vector of at least one element. */
static void copyhmm_version_c(char **version) { version[0] = (char *)COPYHMM_VERSION; }

/* Whether the user has asked for an interrupt, read and left pending: R raises it itself once
 * the routine that asked has returned (copyhmm_raise_interrupt). */
static int interrupt_pending(void) { return R_interrupts_pending != 0; }

/* Raises a pending interrupt as R's own, with the caller's handlers in place. */
static void copyhmm_raise_interrupt_c(void) { R_CheckUserInterrupt(); }

/* In each of these arrays, entry i is the R type that .C demands of argument i, and a mismatch is
   an R error before the routine runs. Only types are compared, not lengths or meaning. If the
   number in brackets exceeds the entries listed, C fills the rest with zeros without complaint, so
   the number, the list and the count in c_methods have to change together. */
static R_NativePrimitiveArgType lgamma_types[3] = {REALSXP, INTSXP, REALSXP};
static R_NativePrimitiveArgType version_types[1] = {STRSXP};
/* The integer comes in and the doubles go out: R allocates the double vector before the call,
   since a .C routine can only fill vectors it was given and cannot resize them. */
static R_NativePrimitiveArgType multipliers_types[2] = {INTSXP, REALSXP};
/* Counts have to be stored as integers in R. A vector of whole numbers held as doubles is refused
   rather than converted. */
static R_NativePrimitiveArgType c0_types[4] = {INTSXP, INTSXP, INTSXP, REALSXP};
/* Follows copyhmm_r_estimate_c0_states: n_obs, sample, control and n_states are the four integers,
   K_vec and c0 the two doubles. */
static R_NativePrimitiveArgType c0_states_types[6] = {INTSXP, INTSXP,  INTSXP,
                                                      INTSXP, REALSXP, REALSXP};
static R_NativePrimitiveArgType emission_types[4] = {INTSXP, INTSXP, REALSXP, REALSXP};
static R_NativePrimitiveArgType transitions_types[4] = {INTSXP, REALSXP, REALSXP, REALSXP};
static R_NativePrimitiveArgType unit_types[5] = {INTSXP, INTSXP, REALSXP, REALSXP, REALSXP};
static R_NativePrimitiveArgType positions_types[5] = {INTSXP, REALSXP, REALSXP, REALSXP,
                                                      REALSXP};
/* All five are integers, results included, so the check catches a double vector but not two
   arguments in the wrong order. */
static R_NativePrimitiveArgType informative_types[5] = {INTSXP, INTSXP, INTSXP, INTSXP, INTSXP};
static R_NativePrimitiveArgType log2_types[5] = {INTSXP, INTSXP, INTSXP, REALSXP, REALSXP};
static R_NativePrimitiveArgType collapse_types[9] = {INTSXP, INTSXP, INTSXP, REALSXP, INTSXP,
                                                     INTSXP, INTSXP, INTSXP, REALSXP};
/* log_file is entry 15 and the only string. It reaches C as char **, an array of string pointers,
   and not as a plain char *. */
static R_NativePrimitiveArgType fit_types[21] = {
    INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, STRSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP};

static R_NativePrimitiveArgType table_size_types[5] = {STRSXP, INTSXP, INTSXP, INTSXP, RAWSXP};
/* The two raw vectors at the end arrive as plain bytes, with neither a length nor a terminator
   added by R. */
static R_NativePrimitiveArgType table_read_types[8] = {STRSXP, INTSXP, REALSXP, REALSXP,
                                                       INTSXP, INTSXP, RAWSXP, RAWSXP};
static R_NativePrimitiveArgType table_check_types[13] = {
    INTSXP, STRSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, INTSXP, INTSXP,
    INTSXP, RAWSXP};
/* The first seven entries are those of table_read_types; an integer and three doubles then go in
   before the closing raw vector, 8 + 4 = 12. */
static R_NativePrimitiveArgType table_read_covariates_types[12] = {
    STRSXP, INTSXP, REALSXP, REALSXP, INTSXP, INTSXP, RAWSXP, INTSXP, REALSXP, REALSXP, REALSXP,
    RAWSXP};
/* Agrees with table_check_types for nine entries, then inserts a double, an integer and two
   doubles before the shared ending of three integers and a raw vector, 13 + 4 = 17. */
static R_NativePrimitiveArgType table_check_covariates_types[17] = {
    INTSXP,  STRSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP,
    REALSXP, INTSXP, REALSXP, REALSXP, INTSXP,  INTSXP,  INTSXP, RAWSXP};
/* This is table_check_covariates_types with two more integers ahead of the string, 17 + 2 = 19, so
   every later argument sits two places further on. */
static R_NativePrimitiveArgType table_check_codes_types[19] = {
    INTSXP,  INTSXP,  INTSXP,  STRSXP,  REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP,  INTSXP,  RAWSXP};
static R_NativePrimitiveArgType table_lines_types[2] = {STRSXP, REALSXP};
/* Has six integers after the string where table_read_covariates_types has one; the rest is the
   same, 12 + 5 = 17. */
static R_NativePrimitiveArgType table_read_into_types[17] = {
    STRSXP, INTSXP, INTSXP, INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP,
    INTSXP, INTSXP, RAWSXP, INTSXP,  REALSXP, REALSXP, REALSXP, RAWSXP};
/* Three rows of c_methods share this array: copyhmm_model_states, copyhmm_model_high_states and
   copyhmm_model_subclonal_states. An edit here changes the check for all three, so their
   signatures have to stay alike. */
static R_NativePrimitiveArgType model_states_types[4] = {STRSXP, INTSXP, REALSXP, RAWSXP};
static R_NativePrimitiveArgType plan_types[19] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP, STRSXP,  INTSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, INTSXP, REALSXP, RAWSXP, RAWSXP};
static R_NativePrimitiveArgType fit_job_types[18] = {
    STRSXP, INTSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP,
    INTSXP, REALSXP, STRSXP, INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, RAWSXP};
static R_NativePrimitiveArgType collect_types[22] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, STRSXP, INTSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, INTSXP,  INTSXP,  INTSXP, INTSXP, INTSXP, INTSXP, INTSXP, REALSXP, RAWSXP};
/* The write arrays grow from this one: each longer one keeps the earlier entries in place and
   inserts its own just before the final raw vector. The lengths run 20, 24, 27, 32 and 33. */
static R_NativePrimitiveArgType write_types[20] = {
    STRSXP, STRSXP, STRSXP, INTSXP,  RAWSXP,  INTSXP,  REALSXP, REALSXP, INTSXP, INTSXP,
    INTSXP, STRSXP, INTSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, RAWSXP};

static R_NativePrimitiveArgType write_covariates_types[24] = {
    STRSXP, STRSXP, STRSXP, INTSXP,  RAWSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP,
    INTSXP, STRSXP, INTSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, INTSXP,
    REALSXP, REALSXP, REALSXP, RAWSXP};
/* Matches plan_types for the first 15 entries only. From entry 16 on, the positions differ, so an
   argument list for one cannot be extended at the end to serve the other. */
static R_NativePrimitiveArgType plan_covariates_types[26] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP,  STRSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, RAWSXP, RAWSXP};
/* Six entries (integer, two doubles, integer, two doubles) go in after entry 11 of fit_job_types,
   which moves the string from place 12 to place 18. */
static R_NativePrimitiveArgType fit_job_covariates_types[24] = {
    STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    INTSXP,  INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,  REALSXP,
    REALSXP, STRSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, RAWSXP};
static R_NativePrimitiveArgType collect_covariates_types[29] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP, INTSXP,  STRSXP, INTSXP,  REALSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    INTSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP, INTSXP,  REALSXP, RAWSXP};
/* Shares its first 21 entries with collect_sexes_types, then ends with one integer and one raw
   vector. */
static R_NativePrimitiveArgType revise_states_types[23] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP, INTSXP,  INTSXP,  STRSXP, INTSXP, REALSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, INTSXP, REALSXP,
    REALSXP, INTSXP,  RAWSXP};
/* Adds an integer and two doubles to write_covariates_types ahead of the raw vector, 24 + 3 = 27. */
static R_NativePrimitiveArgType write_gc_curve_types[27] = {
    STRSXP,  STRSXP,  STRSXP,  INTSXP,  RAWSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,
    INTSXP,  INTSXP,  STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, RAWSXP};
/* The first 25 entries are those of plan_covariates_types, including the raw vector at 25, which
   is therefore no longer near the end; three more raw vectors close the list. */
static R_NativePrimitiveArgType plan_genome_types[34] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP,  STRSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, RAWSXP,  INTSXP, REALSXP,
    REALSXP, REALSXP, INTSXP,  REALSXP, RAWSXP,  RAWSXP,  RAWSXP};
/* Equal to plan_genome_types plus one integer at the very end. Here the last entry is not the raw
   vector, unlike in the other plan arrays. */
static R_NativePrimitiveArgType plan_genome_threads_types[35] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP,  STRSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, RAWSXP,  INTSXP, REALSXP,
    REALSXP, REALSXP, INTSXP,  REALSXP, RAWSXP,  RAWSXP,  RAWSXP,  INTSXP};
static R_NativePrimitiveArgType control_pool_types[4] = {INTSXP, REALSXP, INTSXP, REALSXP};
static R_NativePrimitiveArgType collect_sexes_types[32] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP, INTSXP,  STRSXP, INTSXP,  REALSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, INTSXP,  REALSXP,
    REALSXP, REALSXP, REALSXP, INTSXP,  INTSXP,  INTSXP, INTSXP,  INTSXP,  INTSXP,  INTSXP,
    REALSXP, RAWSXP};
/* Keeps the first 31 entries of collect_sexes_types and puts three doubles, an integer and a
   double before the raw vector, 32 + 5 = 37. */
static R_NativePrimitiveArgType collect_levels_types[37] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,  INTSXP, INTSXP,  STRSXP, INTSXP,  REALSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, REALSXP, INTSXP,  REALSXP,
    REALSXP, REALSXP, REALSXP, INTSXP,  INTSXP,  INTSXP, INTSXP,  INTSXP,  INTSXP,  INTSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, RAWSXP};
static R_NativePrimitiveArgType write_genome_types[32] = {
    STRSXP,  STRSXP,  STRSXP,  INTSXP,  RAWSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,
    INTSXP,  INTSXP,  STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,
    REALSXP, REALSXP, INTSXP,  REALSXP, RAWSXP};
/* Is fit_job_covariates_types with two more doubles before the raw vector, 24 + 2 = 26. */
static R_NativePrimitiveArgType fit_job_posterior_types[26] = {
    STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  INTSXP,
    INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, STRSXP,
    INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, RAWSXP};
/* Departs from fit_job_posterior_types at entry 10, a double here and an integer there. The
   strings are at 1, 20, 21 and 31. */
static R_NativePrimitiveArgType fit_genome_types[34] = {
    STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP,
    REALSXP, INTSXP,  INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP, REALSXP,
    REALSXP, STRSXP,  STRSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP,
    REALSXP, REALSXP, INTSXP,  STRSXP,  INTSXP,  INTSXP,  RAWSXP};
/* Takes the same first 17 entries as fit_job_covariates_types, but an integer follows where that
   one has its second string. */
static R_NativePrimitiveArgType job_posteriors_types[23] = {
    STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    INTSXP,  INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,  REALSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,  REALSXP, RAWSXP};
/* One double more than write_genome_types, placed before the raw vector, 32 + 1 = 33. */
static R_NativePrimitiveArgType write_posterior_types[33] = {
    STRSXP,  STRSXP,  STRSXP,  INTSXP,  RAWSXP,  INTSXP,  REALSXP, REALSXP, INTSXP,
    INTSXP,  INTSXP,  STRSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP,
    REALSXP, REALSXP, INTSXP,  REALSXP, REALSXP, RAWSXP};
static R_NativePrimitiveArgType check_id_types[3] = {STRSXP, RAWSXP, RAWSXP};
static R_NativePrimitiveArgType cohort_seg_types[4] = {INTSXP, STRSXP, STRSXP, RAWSXP};
/* Integer, string, string occurs twice in a row, so passing the two groups in the wrong order
   would still satisfy the type check. */
static R_NativePrimitiveArgType outputs_apart_types[7] = {INTSXP, STRSXP, STRSXP, INTSXP,
                                                          STRSXP, STRSXP, RAWSXP};
static R_NativePrimitiveArgType gene_bed_size_types[4] = {STRSXP, INTSXP, INTSXP, RAWSXP};
static R_NativePrimitiveArgType gene_bed_read_types[5] = {STRSXP, RAWSXP, REALSXP, REALSXP,
                                                          RAWSXP};
/* Entries 1 to 4 and 5 to 8 have the same shape (integer, string, two doubles). Exchanging the two
   groups would go unnoticed by R, so the caller has to keep their order. */
static R_NativePrimitiveArgType gene_calls_types[11] = {INTSXP, STRSXP, REALSXP, REALSXP,
                                                        INTSXP, STRSXP, REALSXP, REALSXP,
                                                        INTSXP, INTSXP, RAWSXP};
/* This and the next two arrays hold the same three integers but belong to different routines, so
   one can change without touching the others. */
static R_NativePrimitiveArgType buffer_sizes_types[3] = {INTSXP, INTSXP, INTSXP};
static R_NativePrimitiveArgType threads_per_fit_types[3] = {INTSXP, INTSXP, INTSXP};
static R_NativePrimitiveArgType solution_sizes_types[3] = {INTSXP, INTSXP, INTSXP};

static R_NativePrimitiveArgType pool_normals_types[6] = {INTSXP, INTSXP, REALSXP,
                                                         STRSXP, INTSXP, RAWSXP};

/* Each row gives the name R calls, the routine, its argument count and its types. The DL_FUNC cast
   hides the real parameter list from the compiler, so a wrong count or type shows up only at run
   time. R reads as many type entries as the count says, so the array must be at least that long. R
   finds the end by the row with a NULL name, which has to stay last. */
static const R_CMethodDef c_methods[] = {
    /* Untyped: arguments 7, 8 and 13 are never read and accept a vector of any type and
     * length; R's callers coerce the other arguments before the call. */
    {"CNV_HMM_func_1", (DL_FUNC)&copyhmm_r_cnv_hmm, 22, NULL},
    {"copyhmm_lgamma", (DL_FUNC)&copyhmm_lgamma_c, 3, lgamma_types},
    {"copyhmm_version", (DL_FUNC)&copyhmm_version_c, 1, version_types},
    {"copyhmm_raise_interrupt", (DL_FUNC)&copyhmm_raise_interrupt_c, 0, NULL},
    {"copyhmm_default_multipliers", (DL_FUNC)&copyhmm_default_multipliers, 2, multipliers_types},
    {"copyhmm_estimate_c0", (DL_FUNC)&copyhmm_r_estimate_c0, 4, c0_types},
    {"copyhmm_estimate_c0_states", (DL_FUNC)&copyhmm_r_estimate_c0_states, 6, c0_states_types},
    {"copyhmm_default_emission", (DL_FUNC)&copyhmm_default_emission, 4, emission_types},
    {"copyhmm_default_transitions", (DL_FUNC)&copyhmm_default_transitions, 4, transitions_types},
    {"copyhmm_coordinate_unit", (DL_FUNC)&copyhmm_r_coordinate_unit, 5, unit_types},
    {"copyhmm_positions", (DL_FUNC)&copyhmm_positions, 5, positions_types},
    {"copyhmm_informative_windows", (DL_FUNC)&copyhmm_informative_windows, 5, informative_types},
    {"copyhmm_log2_ratio", (DL_FUNC)&copyhmm_log2_ratio, 5, log2_types},
    {"copyhmm_collapse_segments", (DL_FUNC)&copyhmm_collapse_segments, 9, collapse_types},
    {"copyhmm_fit_chromosome", (DL_FUNC)&copyhmm_r_fit_chromosome, 21, fit_types},
    {"copyhmm_table_size", (DL_FUNC)&copyhmm_table_size, 5, table_size_types},
    {"copyhmm_table_read", (DL_FUNC)&copyhmm_table_read, 8, table_read_types},
    {"copyhmm_table_check", (DL_FUNC)&copyhmm_table_check, 13, table_check_types},
    {"copyhmm_table_read_covariates", (DL_FUNC)&copyhmm_table_read_covariates, 12,
     table_read_covariates_types},
    {"copyhmm_table_check_covariates", (DL_FUNC)&copyhmm_table_check_covariates, 17,
     table_check_covariates_types},
    {"copyhmm_table_check_codes", (DL_FUNC)&copyhmm_table_check_codes, 19,
     table_check_codes_types},
    {"copyhmm_table_lines", (DL_FUNC)&copyhmm_table_lines, 2, table_lines_types},
    {"copyhmm_table_read_into", (DL_FUNC)&copyhmm_table_read_into, 17, table_read_into_types},
    {"copyhmm_model_states", (DL_FUNC)&copyhmm_model_states, 4, model_states_types},
    {"copyhmm_plan", (DL_FUNC)&copyhmm_plan, 19, plan_types},
    {"copyhmm_fit_job", (DL_FUNC)&copyhmm_fit_job, 18, fit_job_types},
    {"copyhmm_collect", (DL_FUNC)&copyhmm_collect, 22, collect_types},
    {"copyhmm_write", (DL_FUNC)&copyhmm_write, 20, write_types},
    {"copyhmm_write_covariates", (DL_FUNC)&copyhmm_write_covariates, 24,
     write_covariates_types},
    {"copyhmm_plan_covariates", (DL_FUNC)&copyhmm_plan_covariates, 26, plan_covariates_types},
    {"copyhmm_fit_job_covariates", (DL_FUNC)&copyhmm_fit_job_covariates, 24,
     fit_job_covariates_types},
    {"copyhmm_collect_covariates", (DL_FUNC)&copyhmm_collect_covariates, 29,
     collect_covariates_types},
    {"copyhmm_revise_states", (DL_FUNC)&copyhmm_revise_states, 23, revise_states_types},
    {"copyhmm_write_gc_curve", (DL_FUNC)&copyhmm_write_gc_curve, 27, write_gc_curve_types},
    {"copyhmm_plan_genome", (DL_FUNC)&copyhmm_plan_genome, 34, plan_genome_types},
    {"copyhmm_plan_genome_threads", (DL_FUNC)&copyhmm_plan_genome_threads, 35,
     plan_genome_threads_types},
    {"copyhmm_control_pool", (DL_FUNC)&copyhmm_control_pool, 4, control_pool_types},
    {"copyhmm_collect_sexes", (DL_FUNC)&copyhmm_collect_sexes, 32, collect_sexes_types},
    {"copyhmm_write_genome", (DL_FUNC)&copyhmm_write_genome, 32, write_genome_types},
    {"copyhmm_fit_job_posterior", (DL_FUNC)&copyhmm_fit_job_posterior, 26,
     fit_job_posterior_types},
    {"copyhmm_job_posteriors", (DL_FUNC)&copyhmm_job_posteriors, 23, job_posteriors_types},
    {"copyhmm_fit_genome", (DL_FUNC)&copyhmm_fit_genome, 34, fit_genome_types},
    {"copyhmm_write_posterior", (DL_FUNC)&copyhmm_write_posterior, 33, write_posterior_types},
    {"copyhmm_solution_sizes", (DL_FUNC)&copyhmm_solution_sizes, 3, solution_sizes_types},
    {"copyhmm_check_id", (DL_FUNC)&copyhmm_check_id, 3, check_id_types},
    {"copyhmm_cohort_seg", (DL_FUNC)&copyhmm_cohort_seg, 4, cohort_seg_types},
    {"copyhmm_check_outputs_apart", (DL_FUNC)&copyhmm_check_outputs_apart, 7, outputs_apart_types},
    {"copyhmm_buffer_sizes", (DL_FUNC)&copyhmm_buffer_sizes, 3, buffer_sizes_types},
    {"copyhmm_threads_per_fit", (DL_FUNC)&copyhmm_threads_per_fit, 3, threads_per_fit_types},
    {"copyhmm_gene_bed_size", (DL_FUNC)&copyhmm_gene_bed_size, 4, gene_bed_size_types},
    {"copyhmm_gene_bed_read", (DL_FUNC)&copyhmm_gene_bed_read, 5, gene_bed_read_types},
    {"copyhmm_gene_calls", (DL_FUNC)&copyhmm_gene_calls, 11, gene_calls_types},
    {"copyhmm_pool_normals", (DL_FUNC)&copyhmm_pool_normals, 6, pool_normals_types},
    {"copyhmm_collect_levels", (DL_FUNC)&copyhmm_collect_levels, 37, collect_levels_types},
    {"copyhmm_model_high_states", (DL_FUNC)&copyhmm_model_high_states, 4, model_states_types},
    {"copyhmm_model_subclonal_states", (DL_FUNC)&copyhmm_model_subclonal_states, 4,
     model_states_types},
    {NULL, NULL, 0, NULL}};

/* R calls this by name when it loads the library: R_init_ followed by the library's name. If
   either name changes alone, R loads the library without running it and nothing gets registered. */
void R_init_copyhmm(DllInfo *dll) {
    /* The three NULLs stand for the .Call, .Fortran and .External tables, so these routines are
       registered for .C only. */
    R_registerRoutines(dll, c_methods, NULL, NULL, NULL);
    /* Limits lookup to the registered names, so a new routine cannot be reached from R until it
       has a row in c_methods. It has to follow R_registerRoutines, which switches dynamic lookup
       on again. */
    R_useDynamicSymbols(dll, FALSE);
    /* Gives the library a check that only reads R's flag. R_CheckUserInterrupt could jump straight
       out of the running routine and skip its clean-up, which is why that call is kept in a
       routine of its own. */
    copyhmm_set_interrupt_check(&interrupt_pending);
}
