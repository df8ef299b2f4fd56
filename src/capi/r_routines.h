/* The .C routines that only R's package calls; they are registered in init.c and not exported
 * from the shared library. */
#ifndef COPYHMM_CAPI_R_ROUTINES_H
#define COPYHMM_CAPI_R_ROUTINES_H

#ifdef __cplusplus
extern "C" {
#endif

/* copyhmm_table_check_covariates with each window's chromosome given as a code from 1 into
 * chrom_names (n_names names), so that the host passes each name once rather than once per
 * window. A code out of range is refused. */
void copyhmm_table_check_codes(int *n, int *chrom_code, int *n_names, char **chrom_names,
                               double *start, double *end, double *sample, double *control,
                               int *present, double *gc, double *n_fraction, double *mappability,
                               int *chrom, double *start_out, double *end_out, int *sample_out,
                               int *control_out, int *n_chrom, unsigned char *error);

/* An upper bound on the windows of the table file path[0]: its line ends plus one, counted in
 * the text it holds (plain or gzip-compressed). 0 when the file cannot be read as one; the read
 * then reports why. */
void copyhmm_table_lines(char **path, double *lines);

/* copyhmm_table_read_covariates into buffers of room windows and name_room bytes of names: the
 * table's sizes always (n_windows, n_chrom, name_bytes), its columns only when they fit. */
void copyhmm_table_read_into(char **path, int *room, int *name_room, int *n_windows,
                             int *n_chrom, int *name_bytes, int *chrom, double *start,
                             double *end, int *sample, int *control, unsigned char *names,
                             int *present, double *gc, double *n_fraction, double *mappability,
                             unsigned char *error);

/* Every job of a plan fitted, n_jobs[0] of them, on up to threads[0] threads (the same results
 * whatever it is):
 *   model .. weights     the plan's fit settings, as copyhmm_fit_job_posterior takes them
 *   job_windows, job_c0  per job, its windows (at least 1) and the c0 its fit takes
 *   sample .. mappability, n_knots .. knot_shift
 *                        the jobs' windows one after another (gc and mappability where present[0]
 *                        and present[1] say so) and the plan's GC curve
 *   trace_path           the trace log, to which the fits' traces are appended in job order once
 *                        every fit has succeeded
 *   part_prefix          the start of the paths of the threads' trace parts, removed on return
 *   state, posterior     per window, as copyhmm_fit_job_posterior gives them
 *   n_iter, at_cap, fitted, fit_p_mat, seconds
 *                        per job: 1, 1, 5 and S x S values as copyhmm_fit_job_posterior gives
 *                        them, and the seconds its fit took
 *   note_bytes           per job, the bytes of the console notes its fit wrote; the notes of all
 *                        the jobs, one after another, are written to notes_path[0] (no file when
 *                        there are none)
 *   failed_job           the first job (from 1) whose fit failed, 0 when none did; its message
 *                        is in error
 *   interrupted          1 when the host's interrupt check (copyhmm_set_interrupt_check) stopped
 *                        the fits, which it polls on the calling thread before each fit it
 *                        starts there; nothing is then appended to the trace log */
void copyhmm_fit_genome(char **model, int *n_states, double *K, double *levels,
                        double *start_values, double *p_mat, double *weights, int *n_jobs,
                        int *job_windows, double *job_c0, int *sample, int *control, double *pos,
                        int *present, double *gc, double *mappability, int *n_knots,
                        double *knot_gc, double *knot_shift, char **trace_path,
                        char **part_prefix, int *threads, int *state, int *n_iter, int *at_cap,
                        double *fitted, double *posterior, double *fit_p_mat, double *seconds,
                        int *note_bytes, char **notes_path, int *failed_job,
                        int *interrupted, unsigned char *error);

/* copyhmm_plan_genome on up to threads[0] threads (the same plan whatever it is). */
void copyhmm_plan_genome_threads(int *n, int *chrom, double *start, double *end, int *sample,
                                 int *control, char **model, int *n_states, double *K,
                                 double *levels, double *start_values, double *p_mat,
                                 double *weights, int *present, double *gc, double *n_fraction,
                                 double *mappability, int *estimated, double *unit,
                                 int *informative, double *pos, int *n_knots, double *knot_gc,
                                 double *knot_shift, unsigned char *names, int *sex_codes,
                                 double *sex_depths, double *chrom_sex, double *ploidy,
                                 int *n_solutions, double *solutions, unsigned char *warnings,
                                 unsigned char *error, unsigned char *error_setting,
                                 int *threads);

/* Whether the control of a plan's sexes (sex_codes, sex_depths as copyhmm_plan_genome gives
 * them) is a pool of female and male normals: mixed[0] 1 or 0, and x_copies[0] the copies of
 * chrX a normal cell of it holds on average (NaN when it is not such a pool). */
void copyhmm_control_pool(int *sex_codes, double *sex_depths, int *mixed, double *x_copies);

/* The host's check for a user's interrupt, nonzero when one is pending; null for none. */
void copyhmm_set_interrupt_check(int (*pending)(void));

#ifdef __cplusplus
}
#endif

#endif
