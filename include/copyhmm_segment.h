/* copyhmm segmentation layer: the genome pipeline and the data-derived rules shared by every
 * front end.
 *
 * Each rule that turns a table of windows (chromosome, start, end, sample count, control count)
 * into fits, and each rule that turns the fitted states back into segments, is written once in
 * the segmentation layer (src/table, src/models, src/pipeline, src/output): the table is read and
 * checked, the windows without reads dropped, every value the caller leaves open derived, one
 * job per chromosome fitted by the model of the plan ("ratio", the default, or "specified",
 * CNV_HMM_func_1 exactly), and the states collapsed into segments. The command-line program
 * calls the pipeline (src/pipeline/pipeline.h) directly; the R package reaches it through the .C
 * routines below, so both apply the same definitions and write the same bytes. What each model
 * assumes and each default's reason, with what was measured, are in docs/models.md, shown to R
 * users as ?copyhmm_defaults.
 *
 * Every argument of the routines here is a pointer to the first element of a vector owned by
 * the caller, as R's .C passes it; scalars are vectors of length 1. Nothing is allocated that
 * outlives a call and nothing is kept between calls. Signatures of the functions below are
 * stable: a later change adds functions, it never changes these. COPYHMM_SEGMENT_API counts such
 * additions.
 */
#ifndef COPYHMM_SEGMENT_H
#define COPYHMM_SEGMENT_H

#include "copyhmm.h"

#ifdef __cplusplus
extern "C" {
#endif

#define COPYHMM_SEGMENT_API 8

/* The defaults of docs/models.md: the specified model's number of states; the half width, in
 * natural-log units, of the peak interval of copyhmm_estimate_c0; the coordinate unit in median
 * gaps; the starting decay rate; each state's starting total rate of leaving. */
#define COPYHMM_DEFAULT_STATES 4
#define COPYHMM_C0_HALF_WIDTH 0.1
#define COPYHMM_UNIT_GAPS 10.0
#define COPYHMM_START_R 0.5
#define COPYHMM_START_LEAVE 0.2
/* Sizes of the buffers the pipeline's routines take: a refusal's message, the setting it
 * concerns, and the most states a model's defaults hold. (Since API 3.) */
#define COPYHMM_ERROR_BYTES 2048
#define COPYHMM_SETTING_BYTES 32
#define COPYHMM_MAX_STATES 32
/* The most solutions (readings of c0, purity and ploidy) a plan reports, and the values of
 * each: c0, purity, ploidy, zero_share, normal_share, log_likelihood, plausible, chosen.
 * (Since API 7.) */
#define COPYHMM_MAX_SOLUTIONS 64
#define COPYHMM_SOLUTION_VALUES 8
#define COPYHMM_WARNING_BYTES 4096

/* K_vec[0 .. n_states-1] receives the default multipliers for n_states >= 2 states. */
COPYHMM_API void copyhmm_default_multipliers(int *n_states, double *K_vec);

/* c0[0] receives the peak estimate of the sample-to-control scale of n_obs windows, or NaN when
 * no window has both counts positive. */
COPYHMM_API void copyhmm_estimate_c0(int *n_obs, int *sample, int *control, double *c0);

/* c0[0] receives the default sample-to-control scale: the mixture estimate over the n_states
 * multipliers K_vec, started from copyhmm_estimate_c0; NaN as there. (Since API 2.) */
COPYHMM_API void copyhmm_estimate_c0_states(int *n_obs, int *sample, int *control,
                                            int *n_states, double *K_vec, double *c0);

/* alpha[0] and beta[0] receive the starting emission parameters from the n_obs control counts. */
COPYHMM_API void copyhmm_default_emission(int *n_obs, int *control, double *alpha, double *beta);

/* r[0], p_mat[0 .. S*S-1] (column by column) and p_weight[0 .. S-1] receive the starting decay
 * rate, transition rates and weights for S = n_states[0] states. */
COPYHMM_API void copyhmm_default_transitions(int *n_states, double *r, double *p_mat,
                                             double *p_weight);

/* unit[0] receives the coordinate unit of n_obs windows, ordered by chromosome (chrom holds any
 * integer code per chromosome, equal codes contiguous) and by position within one: the median
 * positive gap between neighbouring midpoints within chromosomes, times COPYHMM_UNIT_GAPS; 1 when
 * there is no positive gap. */
COPYHMM_API void copyhmm_coordinate_unit(int *n_obs, int *chrom, double *start, double *end,
                                         double *unit);

/* pos[0 .. n_obs-1] receives the coordinates of one chromosome's windows handed to the library:
 * (midpoint - first midpoint) / unit. */
COPYHMM_API void copyhmm_positions(int *n_obs, double *start, double *end, double *unit,
                                   double *pos);

/* keep[i] receives 1 when window i carries information (sample + control > 0), else 0;
 * n_keep[0] receives the number kept. */
COPYHMM_API void copyhmm_informative_windows(int *n_obs, int *sample, int *control, int *keep,
                                             int *n_keep);

/* log2_ratio[i] receives log2((sample[i] + 0.5) / (c0 (control[i] + 0.5))). */
COPYHMM_API void copyhmm_log2_ratio(int *n_obs, int *sample, int *control, double *c0,
                                    double *log2_ratio);

/* Collapses runs of equal state within a chromosome into segments. n_segments[0] receives their
 * number m; for segment j < m, first[j] and last[j] receive the 0-based indices of its first and
 * last window, seg_state[j] its state and seg_mean[j] the mean of log2_ratio over its windows.
 * Every output vector must hold n_obs elements. */
COPYHMM_API void copyhmm_collapse_segments(int *n_obs, int *chrom, int *state,
                                           double *log2_ratio, int *n_segments, int *first,
                                           int *last, int *seg_state, double *seg_mean);

/* One chromosome's call of CNV_HMM_func_1: coordinates from start, end and unit (see
 * copyhmm_positions), then the whole fit with the given starting values, appending its trace to
 * log_file[0]. Every window must carry information (see copyhmm_informative_windows).
 * state[0 .. n_obs-1] receives the decoded states; n_iter, alpha_beta_diff, alpha_out, beta_out
 * and r_out receive the fit's results, as from CNV_HMM_func_1 (n_iter 0 when it refused). */
COPYHMM_API void copyhmm_fit_chromosome(int *n_states, int *n_obs, int *sample, int *control,
                                        double *start, double *end, double *unit, double *K_vec,
                                        double *c0, double *alpha, double *beta, double *r,
                                        double *p_mat, double *p_weight, char **log_file,
                                        int *state, int *n_iter, double *alpha_beta_diff,
                                        double *alpha_out, double *beta_out, double *r_out);


/* ---- The genome pipeline, step by step (since API 3) ----
 * Each routine writes "" into error (COPYHMM_ERROR_BYTES) when it succeeds, else the complete
 * message of its refusal (and, where it has one, the neutral name of the setting refused into
 * error_setting, COPYHMM_SETTING_BYTES). Chromosomes are coded 1, 2, ... in contiguous runs;
 * model is "ratio" or "specified"; levels[0..3] are c0, purity, dispersion and the ratio
 * model's level of a homozygous deletion (levels[0..2] where only those are read);
 * start_values[0..2] are alpha, beta and r; p_mat is S x S column by column. */

/* The window table in the file path[0] (plain or gzip-compressed): its sizes (the bytes of its
 * chromosome names, each followed by a tab), then, into vectors of those sizes, its windows. */
COPYHMM_API void copyhmm_table_size(char **path, int *n_windows, int *n_chrom, int *name_bytes,
                                    unsigned char *error);
COPYHMM_API void copyhmm_table_read(char **path, int *chrom, double *start, double *end,
                                    int *sample, int *control, unsigned char *names,
                                    unsigned char *error);
/* The same rules on n windows given as columns (NaN for a missing value); the checked windows
 * are returned coded, and n_chrom[0] receives the number of chromosomes. */
COPYHMM_API void copyhmm_table_check(int *n, char **chrom_name, double *start, double *end,
                                     double *sample, double *control, int *chrom,
                                     double *start_out, double *end_out, int *sample_out,
                                     int *control_out, int *n_chrom, unsigned char *error);
/* The optional columns of a window table (since API 5), in this order wherever they appear:
 * gc, n_fraction and mappability, fractions from 0 to 1, NaN where a window has none (NA).
 * copyhmm_table_read with the optional columns:
 *   path .. names   as copyhmm_table_read
 *   present         present[0..2] receive 1 for each of gc, n_fraction, mappability the table
 *                   has, else 0
 *   gc              n_windows elements, receiving the column gc when the table has it
 *   n_fraction      likewise, the column n_fraction
 *   mappability     likewise, the column mappability
 *   error           as copyhmm_table_read */
COPYHMM_API void copyhmm_table_read_covariates(char **path, int *chrom, double *start,
                                               double *end, int *sample, int *control,
                                               unsigned char *names, int *present, double *gc,
                                               double *n_fraction, double *mappability,
                                               unsigned char *error);
/* copyhmm_table_check with the optional columns (since API 5):
 *   n .. control    as copyhmm_table_check
 *   present         present[0..2]: 1 for each of gc, n_fraction, mappability given, else 0
 *   gc              n elements (NaN for NA), read when present[0] is 1
 *   n_fraction      likewise, when present[1] is 1
 *   mappability     likewise, when present[2] is 1
 *   chrom .. error  as copyhmm_table_check */
COPYHMM_API void copyhmm_table_check_covariates(int *n, char **chrom_name, double *start,
                                                double *end, double *sample, double *control,
                                                int *present, double *gc, double *n_fraction,
                                                double *mappability, int *chrom,
                                                double *start_out, double *end_out,
                                                int *sample_out, int *control_out, int *n_chrom,
                                                unsigned char *error);
/* The default states of a model: n_states[0] and K[0 .. n_states-1] (K holds
 * COPYHMM_MAX_STATES). */
COPYHMM_API void copyhmm_model_states(char **model, int *n_states, double *K,
                                      unsigned char *error);
/* The plan of a genome: every NaN in levels[0..1], start_values, p_mat[0] and weights[0] is
 * replaced by its default (levels[2..3] always receive the dispersion and deletion level); estimated[0..1] tell
 * whether c0 and purity were estimated; informative[i] is 1 for a fitted window, whose
 * coordinate pos[i] its chromosome's fit takes (NaN otherwise). */
COPYHMM_API void copyhmm_plan(int *n, int *chrom, double *start, double *end, int *sample,
                              int *control, char **model, int *n_states, double *K,
                              double *levels, double *start_values, double *p_mat,
                              double *weights, int *estimated, double *unit, int *informative,
                              double *pos, unsigned char *error, unsigned char *error_setting);
/* One chromosome's fit of n windows, its trace appended to trace_path[0], on up to threads[0]
 * threads (the same results whatever it is; only the calling thread writes to the console):
 * the states, n_iter, at_cap and fitted[0..4] = alpha, beta, r, dispersion, alpha_beta_diff. */
COPYHMM_API void copyhmm_fit_job(char **model, int *n_states, double *K, double *levels,
                                 double *start_values, double *p_mat, double *weights, int *n,
                                 int *sample, int *control, double *pos, char **trace_path,
                                 int *threads, int *state, int *n_iter, int *at_cap,
                                 double *fitted, unsigned char *error);
/* The windows' log2 ratios, copy ratios and copy numbers (NaN and -1 for a dropped window,
 * state -1), each state's copy number (n_states elements) and the segments: 1-based first and last window, fitted windows, state, mean log2
 * ratio; every segment vector holds n elements. */
COPYHMM_API void copyhmm_collect(int *n, int *chrom, double *start, double *end, int *sample,
                                 int *control, int *state, char **model, int *n_states,
                                 double *K, double *levels, double *log2_ratio,
                                 double *copy_ratio, int *copy_number,
                                 int *state_copy_number, int *n_segments,
                                 int *seg_first, int *seg_last, int *seg_windows,
                                 int *seg_state, double *seg_mean, unsigned char *error);
/* The pipeline with the windows' optional columns and the GC curve of the ratio model (since
 * API 6). A plan of a table with gc fits the curve when enough windows carry it; the fits shift
 * each window's share by the curve and leave the windows it masks without a state (-1), and
 * the collection corrects the log2 ratios by it. A curve is n_knots[0] knots, GC ascending,
 * the shift (log-odds) at each; 0 knots: none, nothing corrected.
 * copyhmm_plan with the optional columns, returning the curve:
 *   n .. weights     as copyhmm_plan
 *   present          present[0..2]: 1 for each of gc, n_fraction, mappability given, else 0
 *   gc               n[0] elements (NaN for NA), read when present[0] is 1
 *   n_fraction       likewise, when present[1] is 1
 *   mappability      likewise, when present[2] is 1
 *   estimated .. pos as copyhmm_plan
 *   n_knots          receives the number of knots of the curve, 0 for none
 *   knot_gc          n[0] elements (a curve has fewer knots than windows), receiving each
 *                    knot's GC
 *   knot_shift       n[0] elements, receiving each knot's shift
 *   error            as copyhmm_plan
 *   error_setting    as copyhmm_plan */
COPYHMM_API void copyhmm_plan_covariates(int *n, int *chrom, double *start, double *end,
                                         int *sample, int *control, char **model,
                                         int *n_states, double *K, double *levels,
                                         double *start_values, double *p_mat, double *weights,
                                         int *present, double *gc, double *n_fraction,
                                         double *mappability, int *estimated, double *unit,
                                         int *informative, double *pos, int *n_knots,
                                         double *knot_gc, double *knot_shift,
                                         unsigned char *error, unsigned char *error_setting);
/* copyhmm_fit_job with the windows' gc and mappability and the plan's curve:
 *   model .. pos     as copyhmm_fit_job
 *   present          present[0] 1 when gc is given, present[1] 1 when mappability is
 *   gc               n[0] elements (NaN for NA), the windows' gc, read when present[0] is 1
 *   mappability      likewise, their mappability, when present[1] is 1
 *   n_knots          n_knots[0], the knots of the curve copyhmm_plan_covariates returned
 *   knot_gc          the knots' GC
 *   knot_shift       the knots' shifts
 *   trace_path .. error  as copyhmm_fit_job; state[i] is -1 for a window the curve masks */
COPYHMM_API void copyhmm_fit_job_covariates(char **model, int *n_states, double *K,
                                            double *levels, double *start_values,
                                            double *p_mat, double *weights, int *n, int *sample,
                                            int *control, double *pos, int *present, double *gc,
                                            double *mappability, int *n_knots, double *knot_gc,
                                            double *knot_shift, char **trace_path, int *threads,
                                            int *state, int *n_iter, int *at_cap,
                                            double *fitted, unsigned char *error);
/* copyhmm_collect with the optional columns and the curve, the log2 ratios corrected by it:
 *   n .. levels      as copyhmm_collect (state -1 for a dropped or masked window)
 *   present          present[0..2]: 1 for each of gc, n_fraction, mappability given, else 0
 *   gc               n[0] elements (NaN for NA), read when present[0] is 1
 *   n_fraction       likewise, when present[1] is 1
 *   mappability      likewise, when present[2] is 1
 *   n_knots          n_knots[0], the knots of the curve
 *   knot_gc          the knots' GC
 *   knot_shift       the knots' shifts
 *   log2_ratio .. error  as copyhmm_collect */
COPYHMM_API void copyhmm_collect_covariates(int *n, int *chrom, double *start, double *end,
                                            int *sample, int *control, int *state, char **model,
                                            int *n_states, double *K, double *levels,
                                            int *present, double *gc, double *n_fraction,
                                            double *mappability, int *n_knots, double *knot_gc,
                                            double *knot_shift, double *log2_ratio,
                                            double *copy_ratio, int *copy_number,
                                            int *state_copy_number, int *n_segments,
                                            int *seg_first, int *seg_last, int *seg_windows,
                                            int *seg_state, double *seg_mean,
                                            unsigned char *error);
/* The model's revision of the decoded states over the whole genome, once every chromosome is
 * fitted (the ratio model merges segments whose level the genome's noise does not tell from a
 * neighbour's; the specified model keeps its states; docs/models.md):
 *   n .. knot_shift  as copyhmm_collect_covariates; state (n[0] elements, -1 for a dropped or
 *                    masked window) is revised in place
 *   sex_codes .. chrom_sex  the plan's sexes, as copyhmm_plan_genome gives them
 *   undone           receives how many changes of state were undone
 *   error            as copyhmm_collect */
COPYHMM_API void copyhmm_revise_states(int *n, int *chrom, double *start, double *end,
                                       int *sample, int *control, int *state, char **model,
                                       int *n_states, double *K, double *levels, int *present,
                                       double *gc, double *n_fraction, double *mappability,
                                       int *n_knots, double *knot_gc, double *knot_shift,
                                       int *sex_codes, double *sex_depths, double *chrom_sex,
                                       int *undone, unsigned char *error);
/* Merges the n[0] per-sample .seg files inputs into one multi-sample .seg file path[0], under
 * one header, through a temporary file renamed into place. */
COPYHMM_API void copyhmm_cohort_seg(int *n, char **inputs, char **path, unsigned char *error);
/* Writes the output format format[0] ("seg", "segments", "windows", "params"; since API 5
 * also "vcf" and "bed") of a segmentation into path[0], through a temporary file renamed into
 * place, gzip-compressed in BGZF blocks when path[0] ends in ".gz" (since API 5). names holds the
 * chromosome names, each followed by a tab; per chromosome c, fit_counts[2c..2c+1] are n_iter
 * and at_cap and fit_values[5c..5c+4] alpha, beta, r, dispersion, alpha_beta_diff. */
COPYHMM_API void copyhmm_write(char **format, char **path, char **id, int *n,
                               unsigned char *names, int *chrom, double *start, double *end,
                               int *sample, int *control, int *state, char **model,
                               int *n_states, double *K, double *levels, double *start_values,
                               double *unit, int *fit_counts, double *fit_values,
                               unsigned char *error);
/* copyhmm_write with the windows' optional columns, which the format "windows" writes after
 * control (since API 5):
 *   format .. fit_values  as copyhmm_write
 *   present               present[0..2]: 1 for each of gc, n_fraction, mappability given
 *   gc                    n[0] elements (NaN for NA), read when present[0] is 1
 *   n_fraction            likewise, when present[1] is 1
 *   mappability           likewise, when present[2] is 1
 *   error                 as copyhmm_write */
COPYHMM_API void copyhmm_write_covariates(char **format, char **path, char **id, int *n,
                                          unsigned char *names, int *chrom, double *start,
                                          double *end, int *sample, int *control, int *state,
                                          char **model, int *n_states, double *K,
                                          double *levels, double *start_values, double *unit,
                                          int *fit_counts, double *fit_values, int *present,
                                          double *gc, double *n_fraction, double *mappability,
                                          unsigned char *error);
/* copyhmm_write_covariates with the plan's GC curve, by which the log2 ratios and segment
 * means written are corrected (since API 6):
 *   format .. mappability  as copyhmm_write_covariates
 *   n_knots                n_knots[0], the knots of the curve, 0 for none
 *   knot_gc                the knots' GC
 *   knot_shift             the knots' shifts
 *   error                  as copyhmm_write_covariates */
COPYHMM_API void copyhmm_write_gc_curve(char **format, char **path, char **id, int *n,
                                        unsigned char *names, int *chrom, double *start,
                                        double *end, int *sample, int *control, int *state,
                                        char **model, int *n_states, double *K, double *levels,
                                        double *start_values, double *unit, int *fit_counts,
                                        double *fit_values, int *present, double *gc,
                                        double *n_fraction, double *mappability, int *n_knots,
                                        double *knot_gc, double *knot_shift,
                                        unsigned char *error);
/* The pipeline with the sex chromosomes (since API 7). chrX or X, chrY or Y by name; each
 * library's sex is given or read from its depth there against the autosomes, chrX and chrY are
 * left out of the genome-wide levels and fitted at c0 times the sample's normal copies over the
 * control's, their copy numbers against the sample's normal (a male's chrX 1); where either
 * library holds no normal copy (chrY of a female) the windows are not fitted. Between the
 * routines:
 *   names       the chromosome names, each followed by a tab
 *   sex_codes   5 elements: the sample's sex (0 unknown, 1 female, 2 male), 1 when it was read
 *               from the counts, the control's two, 1 when the table has chrX or chrY; on entry
 *               to copyhmm_plan_genome sex_codes[0] and sex_codes[2] give the sexes (0: read)
 *   sex_depths  4 elements: the sample's chrX and chrY depth against its autosomes, the
 *               control's (NaN: not measured)
 *   chrom_sex   6 per chromosome c at 6c: kind (0 autosome, 1 X, 2 Y), ratio shift, copies per
 *               copy ratio, the sample's normal copies, 1 when fitted, c0 on the chromosome
 *               (the value copyhmm_fit_job takes as levels[0] for that chromosome's job)
 *   n_states    (copyhmm_plan_genome) n_states[0] 0 for the model's default states, which
 *               the plan extends with the states the windows need (high-level amplifications,
 *               see docs/models.md) when p_mat and weights are not given either; receives the
 *               planned number S
 *   K           COPYHMM_MAX_STATES elements: the given states, receiving the planned ones
 *   p_mat       COPYHMM_MAX_STATES^2 elements and weights COPYHMM_MAX_STATES, read and written
 *               as copyhmm_plan_covariates does for the S planned states
 * The ratio model's solutions (since API 7): the readings of c0, purity and ploidy the model
 * considered, ranked, the chosen first; their ploidy is the tumour's mean copy number over the
 * windows, and a reading that puts more than a tenth of the windows at 0 copies is implausible
 * and ranked after the plausible ones (docs/models.md):
 *   ploidy       ploidy[0]: NaN, or the ploidy whose nearest solution is taken instead of the
 *                rule's choice
 *   n_solutions  receives the number of solutions m, 0 for a model without them
 *   solutions    COPYHMM_MAX_SOLUTIONS * COPYHMM_SOLUTION_VALUES elements; solution j < m
 *                receives c0, purity, ploidy, zero_share, normal_share, log_likelihood,
 *                plausible (1 or 0), chosen (1 or 0) at j * COPYHMM_SOLUTION_VALUES
 *   warnings     COPYHMM_WARNING_BYTES, receiving the plan's warnings (an ambiguous reading, a
 *                purity at the edge of its range), each ended by a line end; "" for none
 * copyhmm_plan_covariates with all of these: */
COPYHMM_API void copyhmm_plan_genome(int *n, int *chrom, double *start, double *end, int *sample,
                                     int *control, char **model, int *n_states, double *K,
                                     double *levels, double *start_values, double *p_mat,
                                     double *weights, int *present, double *gc,
                                     double *n_fraction, double *mappability, int *estimated,
                                     double *unit, int *informative, double *pos, int *n_knots,
                                     double *knot_gc, double *knot_shift, unsigned char *names,
                                     int *sex_codes, double *sex_depths, double *chrom_sex,
                                     double *ploidy, int *n_solutions, double *solutions,
                                     unsigned char *warnings, unsigned char *error,
                                     unsigned char *error_setting);
/* copyhmm_collect_covariates with the plan's sexes: */
COPYHMM_API void copyhmm_collect_sexes(int *n, int *chrom, double *start, double *end,
                                       int *sample, int *control, int *state, char **model,
                                       int *n_states, double *K, double *levels, int *present,
                                       double *gc, double *n_fraction, double *mappability,
                                       int *n_knots, double *knot_gc, double *knot_shift,
                                       int *sex_codes, double *sex_depths, double *chrom_sex,
                                       double *log2_ratio, double *copy_ratio, int *copy_number,
                                       int *state_copy_number, int *n_segments, int *seg_first,
                                       int *seg_last, int *seg_windows, int *seg_state,
                                       double *seg_mean, unsigned char *error);
/* copyhmm_write_gc_curve with the plan's sexes and solutions, which the format "params" writes
 * after its table of chromosomes (the sexes' line, then a blank line and the solutions):
 *   sex_codes .. chrom_sex  as copyhmm_plan_genome gives them
 *   n_solutions             n_solutions[0], the solutions, 0 to COPYHMM_MAX_SOLUTIONS
 *   solutions               their values as copyhmm_plan_genome gives them */
COPYHMM_API void copyhmm_write_genome(char **format, char **path, char **id, int *n,
                                      unsigned char *names, int *chrom, double *start,
                                      double *end, int *sample, int *control, int *state,
                                      char **model, int *n_states, double *K, double *levels,
                                      double *start_values, double *unit, int *fit_counts,
                                      double *fit_values, int *present, double *gc,
                                      double *n_fraction, double *mappability, int *n_knots,
                                      double *knot_gc, double *knot_shift, int *sex_codes,
                                      double *sex_depths, double *chrom_sex, int *n_solutions,
                                      double *solutions, unsigned char *error);
/* The posteriors (since API 8): per window the posterior probability of its state under its
 * chromosome's fit at the final parameters, NaN where not known (a dropped or masked window, the
 * specified model, which gives none); per segment its confidence, the mean of its windows'
 * posteriors, NaN when any is. The formats "windows" and "segments" write them as their last
 * columns, posterior and confidence, and "vcf" the confidence phred-scaled as QUAL.
 * copyhmm_fit_job_covariates with posterior (n[0] elements) receiving the windows' posteriors
 * and fit_p_mat (n_states[0]^2 elements) the fit's final rates, column by column (NaN for the
 * specified model), which copyhmm_job_posteriors reads: */
COPYHMM_API void copyhmm_fit_job_posterior(char **model, int *n_states, double *K,
                                           double *levels, double *start_values, double *p_mat,
                                           double *weights, int *n, int *sample, int *control,
                                           double *pos, int *present, double *gc,
                                           double *mappability, int *n_knots, double *knot_gc,
                                           double *knot_shift, char **trace_path, int *threads,
                                           int *state, int *n_iter, int *at_cap, double *fitted,
                                           double *posterior, double *fit_p_mat,
                                           unsigned char *error);
/* The posteriors of a chromosome's states as copyhmm_revise_states left them, under its fit:
 *   model .. knot_shift  the job as copyhmm_fit_job_posterior took it
 *   threads              threads[0], 1 to 256 (the same results whatever it is)
 *   fitted, fit_p_mat    what copyhmm_fit_job_posterior returned for the job
 *   state                n[0] elements, the windows' states (-1 for a masked window)
 *   posterior            n[0] elements, receiving each window's posterior of its state (NaN
 *                        for a masked window and under the specified model)
 *   error                as copyhmm_fit_job
 * For the states the fit decoded these are the posteriors it gave, bit for bit. */
COPYHMM_API void copyhmm_job_posteriors(char **model, int *n_states, double *K, double *levels,
                                        double *start_values, double *p_mat, double *weights,
                                        int *n, int *sample, int *control, double *pos,
                                        int *present, double *gc, double *mappability,
                                        int *n_knots, double *knot_gc, double *knot_shift,
                                        int *threads, double *fitted, double *fit_p_mat,
                                        int *state, double *posterior, unsigned char *error);
/* copyhmm_write_genome with posterior (n[0] elements, NaN where not known), the windows'
 * posteriors, from which the segments' confidences are formed: */
COPYHMM_API void copyhmm_write_posterior(char **format, char **path, char **id, int *n,
                                         unsigned char *names, int *chrom, double *start,
                                         double *end, int *sample, int *control, int *state,
                                         char **model, int *n_states, double *K, double *levels,
                                         double *start_values, double *unit, int *fit_counts,
                                         double *fit_values, int *present, double *gc,
                                         double *n_fraction, double *mappability, int *n_knots,
                                         double *knot_gc, double *knot_shift, int *sex_codes,
                                         double *sex_depths, double *chrom_sex,
                                         int *n_solutions, double *solutions, double *posterior,
                                         unsigned char *error);
/* Checks id[0] as the ID column of the outputs: not empty, no tab or line end; a refusal names
 * the setting "id" in error_setting. */
COPYHMM_API void copyhmm_check_id(char **id, unsigned char *error, unsigned char *error_setting);
/* Refuses, in error, an output that is the same file as an input or an earlier output (by any
 * spelling of its path, a symbolic or a hard link); each file is named by its argument in the
 * message. n_inputs[0] inputs: input_arguments, input_paths; likewise the outputs. (Since API 4.) */
COPYHMM_API void copyhmm_check_outputs_apart(int *n_inputs, char **input_arguments,
                                             char **input_paths, int *n_outputs,
                                             char **output_arguments, char **output_paths,
                                             unsigned char *error);

/* The buffer sizes above, for a host that allocates the buffers without reading this header
 * (since API 4):
 *   error_bytes[0]    receives COPYHMM_ERROR_BYTES;
 *   setting_bytes[0]  receives COPYHMM_SETTING_BYTES;
 *   max_states[0]     receives COPYHMM_MAX_STATES. */
COPYHMM_API void copyhmm_buffer_sizes(int *error_bytes, int *setting_bytes, int *max_states);
/* The sizes of the solutions' buffers likewise (since API 7): max_solutions[0] receives
 * COPYHMM_MAX_SOLUTIONS, solution_values[0] COPYHMM_SOLUTION_VALUES, warning_bytes[0]
 * COPYHMM_WARNING_BYTES. */
COPYHMM_API void copyhmm_solution_sizes(int *max_solutions, int *solution_values,
                                        int *warning_bytes);

/* The threads each chromosome's fit takes when several fits share the threads (since API 4):
 *   threads  the threads (R: the cores) the whole segmentation may use
 *   jobs     the number of fits to run; at most one per thread runs at once
 *   per_fit  receives threads split evenly over the fits that run at once, 1 to 256 */
COPYHMM_API void copyhmm_threads_per_fit(int *threads, int *jobs, int *per_fit);

/* ---- Genes called from segments (since API 5) ----
 * Coordinates are 0-based and half-open; each routine writes "" into error
 * (COPYHMM_ERROR_BYTES) when it succeeds, else the message of its refusal. */

/* The genes of a BED file (chrom start end name, more columns ignored; '#', 'track' and
 * 'browser' lines skipped; plain or gzip-compressed):
 *   path         path[0], the BED file
 *   n_genes      receives the number of genes
 *   names_bytes  receives the bytes copyhmm_gene_bed_read writes into names
 *   error        the refusal, naming the line */
COPYHMM_API void copyhmm_gene_bed_size(char **path, int *n_genes, int *names_bytes,
                                       unsigned char *error);
/* The same file's genes, into vectors of the sizes copyhmm_gene_bed_size gave:
 *   path   path[0], the BED file
 *   names  receives per gene its name and its chromosome, each followed by a tab
 *   start  receives each gene's start
 *   end    receives each gene's end
 *   error  the refusal, naming the line */
COPYHMM_API void copyhmm_gene_bed_read(char **path, unsigned char *names, double *start,
                                       double *end, unsigned char *error);
/* Per gene, the segment that overlaps most of it (the first of equal overlaps):
 *   n_segments        n_segments[0], the number of segments
 *   seg_chrom         each segment's chromosome name
 *   seg_start         each segment's start (loc.start)
 *   seg_end           each segment's end (loc.end); a chromosome's segments in order, apart
 *   n_genes           n_genes[0], the number of genes
 *   gene_chrom        each gene's chromosome name
 *   gene_start        each gene's start
 *   gene_end          each gene's end, above its start
 *   segment           receives per gene the 1-based index of its segment, 0 for none
 *   spans_breakpoint  receives per gene 1 when it overlaps more than one segment, else 0
 *   error             the refusal, naming the gene or segment */
COPYHMM_API void copyhmm_gene_calls(int *n_segments, char **seg_chrom, double *seg_start,
                                    double *seg_end, int *n_genes, char **gene_chrom,
                                    double *gene_start, double *gene_end, int *segment,
                                    int *spans_breakpoint, unsigned char *error);
/* The control column of a panel of normals counted in the same windows (since API 5):
 *   n_windows  the number of windows
 *   n_normals  the number of normals, at least 1
 *   counts     n_windows * n_normals counts, normal by normal: normal j's window i at
 *              counts[j * n_windows + i]; whole numbers from 0 to 2147483647
 *   rule       rule[0] "sum" (each window's counts added) or "median" (each normal scaled to the
 *              median of the normals' depths, a normal's depth being the mean of the middle half
 *              of its counts over the windows with reads; then each window's median of the
 *              scaled counts, the mean of the two middle ones for an even number, rounded to the
 *              nearest whole count, halves to even); one normal is returned unchanged by either
 *   pooled     receives the n_windows pooled counts
 *   error      receives "" (COPYHMM_ERROR_BYTES), or the refusal: a count out of range, a pooled
 *              count above 2147483647, under "median" a normal without reads */
COPYHMM_API void copyhmm_pool_normals(int *n_windows, int *n_normals, double *counts, char **rule,
                                      int *pooled, unsigned char *error);

/* ---- Segments' own levels and the models' high states (since API 8) ---- */

/* copyhmm_collect_sexes with the windows' posteriors and each segment's confidence and own
 * level read as a copy number (docs/models.md, "Segments' levels"):
 *   posterior         n[0] elements, each window's posterior of its state, read (NaN where
 *                     not known)
 *   seg_confidence    receives each segment's confidence, the mean of its windows' posteriors
 * and every vector below holds n elements, one per segment
 *   seg_copies        receives the copy-number estimate of the segment's mean; NaN when not
 *                     read (a model without purity, fewer than 10 windows)
 *   seg_subclonal     receives 1 for a segment whose level lies between two copy numbers beyond
 *                     the noise, else 0
 *   seg_fraction      receives the share of tumour cells that carry a subclonal segment's
 *                     change; NaN for any other segment */
COPYHMM_API void copyhmm_collect_levels(int *n, int *chrom, double *start, double *end,
                                        int *sample, int *control, int *state, char **model,
                                        int *n_states, double *K, double *levels, int *present,
                                        double *gc, double *n_fraction, double *mappability,
                                        int *n_knots, double *knot_gc, double *knot_shift,
                                        int *sex_codes, double *sex_depths, double *chrom_sex,
                                        double *log2_ratio, double *copy_ratio, int *copy_number,
                                        int *state_copy_number, int *n_segments, int *seg_first,
                                        int *seg_last, int *seg_windows, int *seg_state,
                                        double *seg_mean, double *posterior,
                                        double *seg_confidence, double *seg_copies,
                                        int *seg_subclonal, double *seg_fraction,
                                        unsigned char *error);
/* The states that a model may add above its default states for a genome's amplifications, in
 * the order it adds them, before a final deletion state (K holds COPYHMM_MAX_STATES): with
 * the defaults, they tell a segmentation's states from its windows' states and copy ratios. */
COPYHMM_API void copyhmm_model_high_states(char **model, int *n_states, double *K,
                                           unsigned char *error);
/* The states between whole copy numbers that a model may add for a genome with subclonal
 * levels (all of them or none), before the high states: the same use. */
COPYHMM_API void copyhmm_model_subclonal_states(char **model, int *n_states, double *K,
                                                unsigned char *error);

#ifdef __cplusplus
}
#endif

#endif
