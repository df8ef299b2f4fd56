/* copyhmm segmentation layer: the genome pipeline and the data-derived rules shared by every
 * front end.
 *
 * Each rule that turns a table of windows (chromosome, start, end, sample count, control count)
 * into fits, and each rule that turns the fitted states back into segments, is written once in
 * the segmentation layer (src/table, src/models, src/pipeline, src/output). The command-line program calls the pipeline (src/pipeline/pipeline.h) directly;
 * the R package reaches it through the .C routines at the end of this header, so both apply the
 * same definitions and write the same bytes. Every argument of the routines here is a pointer to
 * the first element of a vector owned by the caller, as R's .C passes it; scalars are vectors of
 * length 1. Nothing is allocated that outlives a call and nothing is kept between calls.
 *
 * Signatures of the functions below are stable: a later change adds functions, it never changes
 * these. COPYHMM_SEGMENT_API counts such additions.
 *
 * ---- The pipeline ----
 *
 * Table: one reader and one set of rules for files and R's data frames (src/table/
 *   window_table.h states them): windows of a chromosome together, in order, not overlapping, so
 *   that their midpoints strictly increase; a table that breaks a rule is refused naming the
 *   line (or window) and the column.
 * Plan: the windows whose two counts are both 0 carry no information and are dropped (reported,
 *   no state); every value the caller leaves open is derived below; one job per chromosome.
 * Fit: each job on its own, by the model of the plan; the jobs may run in any order and at once.
 * Collect: each window's log2 ratio log2((sample + 0.5) / (c0 (control + 0.5))), the half counts
 *   keeping windows with one zero count finite; runs of one state within a chromosome are
 *   segments, a segment's seg.mean the mean of its windows' log2 ratios summed in window order.
 *   A state's tumour copy ratio is its multiplier K and its copy number round(2 K), two copies
 *   being normal.
 *
 * ---- Models ----
 *
 * "ratio" (the default): each window's sample count given its total, beta-binomial about the
 *   share of its state's level, with fitted overdispersion, tumour purity, a homozygous-deletion
 *   state and an outlier part; described with its reasons and measurements below. It is the default because it is the one that holds on counts as
 *   real libraries give them: on simulated genomes with overdispersed counts, depth waves shared
 *   by both libraries, impure tumours, outlier windows, homozygous deletions, low depth and
 *   mostly aberrant genomes its windows right match or exceed DNAcopy's given the true levels,
 *   where the specified model's calls shatter (bench/scenarios.R).
 * "specified": CNV_HMM_func_1 exactly: the joint Gamma-Poisson model of both counts, the chain
 *   starting in state 1. Its defaults follow. Its chain starts in the normal state at the first
 *   window with certainty and that window's counts never enter the fit, so the decoded state of
 *   a chromosome's first window says nothing about its data: the pipeline gives it the state of
 *   the window after it (a lone first window is then no segment of its own, as an outlier window
 *   elsewhere is not).
 *
 * ---- The ratio model: what it assumes, and why ----
 *
 * Emission given the window's total. A window's sample count s is modelled given its total
 * N = s + c (c the control count): in copy state k, s | N is beta-binomial about the share
 * p_k = c0 L_k / (1 + c0 L_k). Depth that sample and control share (GC waves, mappability, a
 * noisy window of both libraries) changes N but not the share, so it cancels instead of reading
 * as a gain or a loss. Windows with s = c = 0 carry nothing and are left out.
 *
 * Levels and purity. State k is a tumour copy ratio K_k (copy number 2 K_k). In a sample of
 * tumour purity pi the level seen is L_k = pi K_k + 1 - pi. In a homozygous deletion (K = 0) the
 * tumour still draws a few mismapped reads: its K is replaced by a residual level, fitted
 * genome-wide between RATIO_DELETION_MIN and RATIO_DELETION_MAX (RATIO_DELETION_FLOOR at the
 * start) from the runs of windows that the deletion explains, so that deleted windows get a
 * state of their own instead of pulling c0 down, and the deletion's level favours no reading of
 * the ladder over another. Each window is reported with its tumour copy ratio K and copy number
 * 2 K.
 *
 * Overdispersion. Counts of real libraries vary more than Poisson counts, independently in the
 * two libraries. The share of a window in state k is drawn from Beta(1 / (v (1 - p_k)),
 * 1 / (v p_k)): its log-odds ln(share / (1 - share)) vary about ln(c0 L_k) with variance v (to
 * first order), the same in every state, as independent noise in each library gives. v is the
 * reported dispersion: about 0 for Poisson counts (RATIO_DISPERSION_MIN is its floor), about
 * 2 / size for negative-binomial counts of that size in each library (measured: 0.063 for size
 * 30, 0.19 for size 10). It is fitted genome-wide, then again on each chromosome.
 *
 * Outlier windows. Every state's emission is (1 - RATIO_OUTLIER_WEIGHT) beta-binomial +
 * RATIO_OUTLIER_WEIGHT / (N + 1), the second part a share spread evenly over 0 .. N. A single
 * wild window then costs less than the two changes of state a segment of its own would need, so
 * it keeps its neighbours' state; a run of a few such windows becomes a segment.
 *
 * States. Copy numbers 1, 2, 3, 4, 5, 6, 8, 10 and 0 (multipliers 0.5, 1, 1.5, 2, 2.5, 3, 4, 5,
 * 0): the normal state at index 1, where the library's fits expect it (its leaving rates are
 * searched over a wider bracket), the deletion last; higher amplifications are called 10 copies.
 * Cost grows with the square of the number of states. The genome-wide ladder of levels is read
 * on the states of at most RATIO_LADDER_TOP (3) times the normal ratio: with 8 and 10 copies
 * among them, the ladder could also be read at half its step with c0 halved, which the rule
 * below could not always refuse (4 of 39 simulated genomes); the higher states serve the
 * chromosome fits (focal amplifications: windows right 0.9995 against 0.9979 without them).
 *
 * First window. Every state is equally likely at the chromosome's first window, so that it
 * gets the state its data and its neighbours support.
 *
 * Fit of one chromosome. Expectation-maximisation over the chain of the library's transition
 * model (across a gap d the chain leaves j for k with probability p_jk (1 - exp(-r d))). The
 * forward and backward passes run in probabilities normalised at every window, not in
 * extended logarithms: the outlier part keeps every emission within 0.01 / (N + 1) of the
 * window's largest and every transition row sums to 1, so no normaliser can underflow, and a
 * step is products and sums with one logarithm per window (about 8 times faster; on the
 * benchmarks of bench/speed.R the calls are the same as with the extended logarithms, segment
 * for segment). The expected moves, stays and changes are summed per distinct gap length as
 * they are formed (S + 1 values kept per gap, no matrix). Each round refits every state's
 * leaving rates and the decay rate r by golden-section searches on the expected
 * log-likelihood of the transitions over the same brackets as the library's searches, one term
 * per distinct gap, then v by golden-section search over ln v on the expected log-likelihood of
 * the emissions, summed over the chromosome's distinct (s, c) pairs (until a round leaves ln v
 * within RATIO_FIT_TOLERANCE of where it was). Windows are taken in blocks of a fixed size
 * whose sums are added in block order, so the results do not depend on the number of threads.
 * It stops when no rate moves by more than
 * RATIO_FIT_TOLERANCE, nor r, nor ln v; or when a round gains less than RATIO_FIT_GAIN in
 * log-likelihood (on evenly spaced windows only the product of r's change probability and the
 * leaving rates is seen, and the two drift along a ridge of equal likelihood); or after
 * RATIO_FIT_CAP rounds, reported as at the cap. The states are the most probable path (Viterbi,
 * lower state on ties): on noisy data the state of largest posterior window by window calls
 * short flickers between two states that the path does not (measured on negative-binomial
 * counts of size 10: 98 segments against 57 for 50 true).
 *
 * c0, purity and the ladder of levels. Over all informative windows of the genome, before any
 * chromosome is fitted, by maximum likelihood of a mixture of the states (outlier part
 * included). The windows are summed in runs of consecutive windows, enough that a run's
 * log-odds vary by a variance of at most 0.002 (at most 50 windows): segments are far longer
 * than a run, and at low depth or high dispersion single windows cannot tell the levels apart
 * while runs can. Runs whose quarters differ (a change of level inside) are left out. The fits
 * evaluate the mixture over the runs' distinct (s, c) pairs; v is held at a robust estimate
 * from neighbouring halves meanwhile, and fitted on single windows at the end.
 *
 * The purity/ploidy ambiguity. Levels are a + b n in the copy number n, so a reading that calls
 * another level normal, with the purity adjusted, explains the data as well; and a finer
 * reading (a lower purity, levels half as far apart) explains it a little better by absorbing
 * noise between the levels. The fits start from the tallest peak of the log ratios taken as
 * each state in turn at purity 1, and as one, two or three copies at purities 0.6 and 0.3; every
 * shift of the likeliest reading and of the likeliest pure one is added. A reading is finer when the states holding at least 1% of
 * the runs all have copy numbers of one parity. The rule:
 *   1. A pure reading (purity 1) is kept unless the best impure one is likelier by more than
 *      ln(number of runs), each family's best taken over its readings that are not finer.
 *      The two families are compared on the interior runs only: those that agree with both
 *      their neighbours, and whose neighbours agree with each other (each difference of
 *      log-odds, squared, within chi-square(1) at 0.95 of its variance, counting and the runs'
 *      dispersion), each reading's weights refitted there with its levels held; the margin is
 *      ln(number of interior runs). A run that spans a change of level, or holds an event
 *      shorter than itself, lies between two levels, where a finer impure ladder has a level
 *      and the pure one has none; at high dispersion the quarters of a run cannot show such a
 *      change, and with those runs kept the finer ladder wins by explaining breakpoints, not
 *      levels (negative-binomial counts of size 10 at depth 100: a pure genome read at purity
 *      0.53, by 10-21 over all runs, and 0.71 of windows right).
 *   2. Within the kept family, every reading within that margin of its best is admissible. Of
 *      those, the ones whose normal state holds within 1% of the most runs; of those a coarser
 *      reading before a finer one, then the highest purity.
 * Thus a genome mostly gained by half is read as gained, not as normal at a purity of two
 * thirds; when the levels are all a factor of two apart, the commonest is normal; and of two
 * impure readings that differ only by the step, the coarser (higher purity) is taken. A c0 or
 * purity given by the caller is used as it is. The other family's best reading is reported with
 * its log-likelihood, so that a user can see how close the call was.
 *
 * Measured on 39 simulated genomes of 29,400 windows (13 scenarios, 3 seeds; an independent
 * simulator): c0 within 0.7% of the truth on every one (depth 5 with losses included), purity
 * within 0.003 at 0.6 and 0.3, windows right 0.982-1.000 (DNAcopy, given the true levels,
 * 0.976-1.000), segments called at most 1.2 times the truth. Serially, 2-8 us per window for
 * the levels (0.7 on a genome of 297,000 windows at depth 30) and 50-80 us per window for the
 * chromosome fits.
 *
 * ---- Defaults and their reasons (states, c0, alpha and beta: the specified model's; the
 *      coordinates, r, the transition rates and the weights: both models') ----
 *
 * States and copy-ratio multipliers: state 0 is a one-copy loss (0.5), state 1 is normal (1),
 *   and every further state k >= 2 adds one copy: 1 + 0.5 (k - 1), so the default four states are
 *   0.5, 1, 1.5, 2 (one, two, three and four copies of a diploid genome). State 1 must be the
 *   normal state with multiplier 1: the chain starts there, the first emission fit takes every
 *   window to be in it, and its transition row is searched over a far wider bracket than the
 *   others. A homozygous loss is not a default state: a multiplier of 0 gives every window with a
 *   single sample read probability 0 in that state, and the loss state already takes such
 *   windows.
 *
 * c0, the sample-to-control scale: the normal state is the most common one, not the only one, so
 *   a ratio of genome totals is biased by every gain and loss. The default is
 *   copyhmm_estimate_c0_states: given a window's total N = sample + control, its sample count
 *   is binomial with success probability c0 K_k / (1 + c0 K_k) in state k, whatever the
 *   window's depth, so c0 and the share of each state are fitted together by maximum
 *   likelihood (expectation-maximisation over the states' multipliers K, Newton steps for
 *   ln c0, until ln c0 changes by at most 1e-12 or 500 rounds). Gained and lost windows are
 *   then explained by their own states instead of pulling c0. The fit starts once for each
 *   state k with a positive multiplier, taking the windows of the tallest peak to be in k
 *   (c0 = peak / K_k, half the weight on the normal state); of the fits whose commonest state is
 *   the normal one the likeliest wins (of all fits when none is). The peak estimate
 *   copyhmm_estimate_c0 is: the interval of width 2 h (h = COPYHMM_C0_HALF_WIDTH, natural-log
 *   units) of per-window log ratios ln(sample / control), over windows whose two counts are
 *   both positive, holding the most windows; m, the median log ratio inside it; and the ratio
 *   of totals (sum of sample / sum of control) over the windows with |ln ratio - m| <= h.
 *   Measured on simulated genomes with a quarter or a third gained, or a quarter gained and a
 *   sixth lost: within about 1% at 100 reads per window, about 3% at 30, where the peak estimate
 *   alone is up to 20% high. Where the normal state is barely the commonest and windows are
 *   shallow (15 reads, 42% normal against 40% doubled) the estimate can take the wrong state as
 *   normal.
 *
 * alpha, beta (Gamma shape and rate of the mean control count): moments of the control counts,
 *   m = mean and v = variance (divisor n - 1): alpha = m^2 / (v - m), beta = alpha / m, the
 *   values that make a Gamma-Poisson mixture match them. alpha is kept in [0.01, 100] (an
 *   under-dispersed or constant series has v <= m and takes 100) and beta in [0.001, 99], inside
 *   the brackets (0, 150) and (0, 100) of the library's searches. The first rounds of the fit
 *   refine both from there.
 *
 * Coordinates: each chromosome restarts at 0; a window's coordinate is the midpoint of its start
 *   and end, minus the first window's midpoint, divided by the coordinate unit. The unit is
 *   COPYHMM_UNIT_GAPS (10) times the median positive gap between neighbouring midpoints of the
 *   whole genome (within chromosomes), so a typical gap is 0.1 and a gap of d units opens a
 *   change of state with chance q = 1 - exp(-r d). The search for r runs over [0, 1] with
 *   absolute tolerance 0.001. Where the data tell the decay apart (changes fall more often on
 *   longer gaps), the fit ends near r = 10 f for f changes per typical gap, so by that rule r
 *   lies in [0.01, 0.7] for segments of 15 to 1000 windows: inside the search and ten times its
 *   resolution at the long end. Measured on a simulated chromosome of 350 windows with four
 *   changes at unmappable stretches: r 0.017 with a unit of one gap, 0.170 with ten. With a
 *   unit of one gap long segments bring r down to the search's resolution; with a hundred gaps
 *   segments shorter than 100 windows push r against 1. On evenly spaced windows only the
 *   product of q and the leaving rates is seen, so the fit keeps r near its start; where no
 *   change falls on a longer gap the likelihood grows with r and the fit ends at the upper end
 *   of the search (the states are unaffected; the changes are then distance-independent).
 *
 * r (starting decay rate): COPYHMM_START_R (0.5): q = 0.049 for a typical gap, the middle of
 *   the search.
 *
 * Transition rates p_mat (S x S, column by column): diagonal 0, every off-diagonal rate
 *   COPYHMM_START_LEAVE / (S - 1), so that each row leaves with total rate COPYHMM_START_LEAVE
 *   (0.2), spread evenly over the other states: no state is favoured before the data speak, and
 *   the first pass expects a change about every 100 windows (0.049 x 0.2).
 *
 * Weights p_weight_vec: 0 for every state, no penalty on the rates of leaving a state beyond the
 *   likelihood itself. A positive weight of a state's row lowers its leaving rates (fewer, longer
 *   segments); weights must stay above -1.
 */
#ifndef COPYHMM_SEGMENT_H
#define COPYHMM_SEGMENT_H

#include "copyhmm.h"

#ifdef __cplusplus
extern "C" {
#endif

#define COPYHMM_SEGMENT_API 4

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
/* Merges the n[0] per-sample .seg files inputs into one multi-sample .seg file path[0], under
 * one header, through a temporary file renamed into place. */
COPYHMM_API void copyhmm_cohort_seg(int *n, char **inputs, char **path, unsigned char *error);
/* Writes the output format format[0] ("seg", "segments", "windows", "params") of a
 * segmentation into path[0], through a temporary file renamed into place. names holds the
 * chromosome names, each followed by a tab; per chromosome c, fit_counts[2c..2c+1] are n_iter
 * and at_cap and fit_values[5c..5c+4] alpha, beta, r, dispersion, alpha_beta_diff. */
COPYHMM_API void copyhmm_write(char **format, char **path, char **id, int *n,
                               unsigned char *names, int *chrom, double *start, double *end,
                               int *sample, int *control, int *state, char **model,
                               int *n_states, double *K, double *levels, double *start_values,
                               double *unit, int *fit_counts, double *fit_values,
                               unsigned char *error);
/* Checks id[0] as the ID column of the outputs: not empty, no tab or line end; a refusal names
 * the setting "id" in error_setting. */
COPYHMM_API void copyhmm_check_id(char **id, unsigned char *error, unsigned char *error_setting);

/* The threads each chromosome's fit takes when several fits share the threads (since API 4):
 *   threads  the threads (R: the cores) the whole segmentation may use
 *   jobs     the number of fits to run; at most one per thread runs at once
 *   per_fit  receives threads split evenly over the fits that run at once, 1 to 256 */
COPYHMM_API void copyhmm_threads_per_fit(int *threads, int *jobs, int *per_fit);

#ifdef __cplusplus
}
#endif

#endif
