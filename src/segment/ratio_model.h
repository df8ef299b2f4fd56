// The ratio model: the segmentation layer's second model, beside the one of CNV_HMM_func_1, for
// counts as real libraries give them: overdispersed, with depth waves that both libraries share,
// from impure tumours, with outlier windows and homozygous deletions.
//
// ---- What it assumes, and why ----
//
// Emission given the window's total. A window's sample count s is modelled given its total
// N = s + c (c the control count): in copy state k, s | N is beta-binomial about the share
// p_k = c0 L_k / (1 + c0 L_k). Depth that sample and control share (GC waves, mappability, a
// noisy window of both libraries) changes N but not the share, so it cancels instead of reading
// as a gain or a loss. Windows with s = c = 0 carry nothing and are left out.
//
// Levels and purity. State k is a tumour copy ratio K_k (copy number 2 K_k). In a sample of
// tumour purity pi the level seen is L_k = pi K_k + 1 - pi. In a homozygous deletion (K = 0) the
// tumour still draws a few mismapped reads: its K is replaced by a residual level, fitted
// genome-wide between RATIO_DELETION_MIN and RATIO_DELETION_MAX (RATIO_DELETION_FLOOR at the
// start) from the runs of windows that the deletion explains, so that deleted windows get a
// state of their own instead of pulling c0 down, and the deletion's level favours no reading of
// the ladder over another. Each window is reported with its tumour copy ratio K and copy number
// 2 K.
//
// Overdispersion. Counts of real libraries vary more than Poisson counts, independently in the
// two libraries. The share of a window in state k is drawn from Beta(1 / (v (1 - p_k)),
// 1 / (v p_k)): its log-odds ln(share / (1 - share)) vary about ln(c0 L_k) with variance v (to
// first order), the same in every state, as independent noise in each library gives. v is the
// reported dispersion: about 0 for Poisson counts (RATIO_DISPERSION_MIN is its floor), about
// 2 / size for negative-binomial counts of that size in each library (measured: 0.063 for size
// 30, 0.19 for size 10). It is fitted genome-wide, then again on each chromosome.
//
// Outlier windows. Every state's emission is (1 - RATIO_OUTLIER_WEIGHT) beta-binomial +
// RATIO_OUTLIER_WEIGHT / (N + 1), the second part a share spread evenly over 0 .. N. A single
// wild window then costs less than the two changes of state a segment of its own would need, so
// it keeps its neighbours' state; a run of a few such windows becomes a segment.
//
// States. Copy numbers 1, 2, 3, 4, 5, 6, 8, 10 and 0 (multipliers 0.5, 1, 1.5, 2, 2.5, 3, 4, 5,
// 0): the normal state at index 1, where the library's fits expect it (its leaving rates are
// searched over a wider bracket), the deletion last; higher amplifications are called 10 copies.
// Cost grows with the square of the number of states. The genome-wide ladder of levels is read
// on the states of at most RATIO_LADDER_TOP (3) times the normal ratio: with 8 and 10 copies
// among them, the ladder could also be read at half its step with c0 halved, which the rule
// below could not always refuse (4 of 39 simulated genomes); the higher states serve the
// chromosome fits (focal amplifications: windows right 0.9995 against 0.9979 without them).
//
// First window. The library's chain starts in state 1 at its observation 0, whose emission does
// not count. The fit puts a dummy observation before the chromosome's first window, from which
// every state is entered with equal probability, so the first window gets the state its data
// and its neighbours support; the dummy gap enters no transition fit.
//
// Fit of one chromosome. Expectation-maximisation with the library's forward and backward
// passes, posteriors and transition fits over the ratio model's emission table: each round
// refits every state's leaving rates and the decay rate r by the library's searches, then v by
// golden-section search over ln v on the expected log-likelihood of the emissions, summed over
// the chromosome's distinct (s, c) pairs (until a round leaves ln v within RATIO_FIT_TOLERANCE
// of where it was). It stops when no rate moves by more than
// RATIO_FIT_TOLERANCE, nor r, nor ln v; or when a round gains less than RATIO_FIT_GAIN in
// log-likelihood (on evenly spaced windows only the product of r's change probability and the
// leaving rates is seen, and the two drift along a ridge of equal likelihood); or after
// RATIO_FIT_CAP rounds, reported as at the cap. The states are the most probable path (Viterbi,
// lower state on ties): on noisy data the state of largest posterior window by window calls
// short flickers between two states that the path does not (measured on negative-binomial
// counts of size 10: 98 segments against 57 for 50 true).
//
// c0, purity and the ladder of levels. Over all informative windows of the genome, before any
// chromosome is fitted, by maximum likelihood of a mixture of the states (outlier part
// included). The windows are summed in runs of consecutive windows, enough that a run's
// log-odds vary by a variance of at most 0.002 (at most 50 windows): segments are far longer
// than a run, and at low depth or high dispersion single windows cannot tell the levels apart
// while runs can. Runs whose quarters differ (a change of level inside) are left out. The fits
// evaluate the mixture over the runs' distinct (s, c) pairs; v is held at a robust estimate
// from neighbouring halves meanwhile, and fitted on single windows at the end.
//
// The purity/ploidy ambiguity. Levels are a + b n in the copy number n, so a reading that calls
// another level normal, with the purity adjusted, explains the data as well; and a finer
// reading (a lower purity, levels half as far apart) explains it a little better by absorbing
// noise between the levels. The fits start from the tallest peak of the log ratios taken as
// each state in turn at purity 1, and as one, two or three copies at purities 0.6 and 0.3; every
// shift of the likeliest reading and of the likeliest pure one is added. A reading is finer when the states holding at least 1% of
// the runs all have copy numbers of one parity. The rule:
//   1. A pure reading (purity 1) is kept unless the best impure one is likelier by more than
//      ln(number of runs), each family's best taken over its readings that are not finer.
//   2. Within the kept family, every reading within that margin of its best is admissible. Of
//      those, the ones whose normal state holds within 1% of the most runs; of those a coarser
//      reading before a finer one, then the highest purity.
// Thus a genome mostly gained by half is read as gained, not as normal at a purity of two
// thirds; when the levels are all a factor of two apart, the commonest is normal; and of two
// impure readings that differ only by the step, the coarser (higher purity) is taken. A c0 or
// purity given by the caller is used as it is. The other family's best reading is reported with
// its log-likelihood, so that a user can see how close the call was.
//
// Measured on 39 simulated genomes of 29,400 windows (13 scenarios, 3 seeds; an independent
// simulator): c0 within 0.7% of the truth on every one (depth 5 with losses included), purity
// within 0.003 at 0.6 and 0.3, windows right 0.982-1.000 (DNAcopy, given the true levels,
// 0.976-1.000), segments called at most 1.2 times the truth. Serially, 2-8 us per window for
// the levels (0.7 on a genome of 297,000 windows at depth 30) and 50-80 us per window for the
// chromosome fits.
#ifndef COPYHMM_SEGMENT_RATIO_MODEL_H
#define COPYHMM_SEGMENT_RATIO_MODEL_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace copyhmm {

constexpr double RATIO_LADDER_TOP = 3.0;
constexpr double RATIO_DELETION_FLOOR = 0.03;
constexpr double RATIO_DELETION_MIN = 0.001;
constexpr double RATIO_DELETION_MAX = 0.1;
constexpr double RATIO_OUTLIER_WEIGHT = 0.01;
constexpr double RATIO_DISPERSION_MIN = 1e-4;
constexpr double RATIO_DISPERSION_MAX = 2.0;
constexpr double RATIO_FIT_TOLERANCE = 0.01;
constexpr double RATIO_FIT_GAIN = 0.1;
constexpr int RATIO_FIT_CAP = 30;

// The genome-wide levels; fit_ratio_chromosome reads c0, purity, dispersion (its start) and
// deletion_level, so a caller passes on the whole record.
struct RatioLevels {
    double c0, purity, dispersion;  // dispersion: the windows' log-odds variance v
    bool c0_estimated, purity_estimated;
    // Log-likelihood of the chosen reading over the runs of windows, and of the best reading of
    // the other family (pure or impure) with its c0 and purity; NaN when not fitted.
    double log_likelihood = 0, other_log_likelihood = 0, other_c0 = 0, other_purity = 0;
    // The tumour's level in a homozygous deletion (mismapped reads), relative to normal.
    double deletion_level = RATIO_DELETION_FLOOR;
};

// The default states' tumour copy ratios K (copy number 2 K), normal (1) at index 1.
std::vector<double> ratio_model_multipliers();

// Over the informative windows (sample + control > 0) of the whole genome, in genome order; K the
// states (ratio_model_multipliers()), of which those up to RATIO_LADDER_TOP carry the ladder.
// c0 and purity are used as given when set.
RatioLevels estimate_ratio_levels(std::size_t n, const std::int32_t *sample,
                                  const std::int32_t *control, const std::vector<double> &K,
                                  std::optional<double> c0, std::optional<double> purity);

struct RatioChromosomeFit {
    std::vector<int> state;  // per window, the index into K
    // The fitted decay rate and dispersion, and the chromosome's log-likelihood under the fit.
    double r = 0, dispersion = 0, log_likelihood = 0;
    int n_iter = 0;
    bool at_cap = false;
    std::vector<double> p_mat;  // S x S, column by column, diagonal 0
};

// One chromosome: n informative windows in order; pos as the library's model gets them (see
// copyhmm_positions), non-decreasing; starting r, p_mat (S x S, column by column, diagonal 0)
// and weights as copyhmm_default_transitions gives. trace may be null; else a line per round
// and a last line are written.
RatioChromosomeFit fit_ratio_chromosome(int n, const std::int32_t *sample,
                                        const std::int32_t *control, const double *pos,
                                        const std::vector<double> &K, const RatioLevels &levels,
                                        double r_start, const std::vector<double> &p_mat_start,
                                        const std::vector<double> &weights, std::FILE *trace);

// ---- Building blocks, shared by the level estimate and the chromosome fit ----

// The distinct (sample, control) pairs of a set of windows with their multiplicities, and
// indices of each pair's sample, control and total among their distinct values, so that terms
// of one value are computed once.
struct RatioPairs {
    std::vector<std::int32_t> s, c;
    std::vector<double> count;
    std::vector<int> of_window;                    // window -> pair
    std::vector<std::int32_t> s_values, c_values;
    std::vector<std::int64_t> n_values;
    std::vector<int> s_index, c_index, n_index;   // pair -> value
    std::vector<double> log_choose;                // ln C(N, s) per pair
};
RatioPairs ratio_pairs(std::size_t n, const std::int32_t *sample, const std::int32_t *control);

// The level of each state under purity: purity K + 1 - purity, the deletion's K taken as the
// residual level of mismapped reads.
std::vector<double> ratio_levels_of(const std::vector<double> &K, double purity, double residual);

// ln of each state's emission of every pair, out[i * S + k], with mean shares c0 level / (1 +
// c0 level) and dispersion v; outlier part included. regular, when given, receives the share of
// each emission that its beta-binomial part makes.
void ratio_log_emission(const RatioPairs &pairs, const std::vector<double> &level, double c0,
                        double v, std::vector<double> &out, std::vector<double> *regular = nullptr);

}  // namespace copyhmm

#endif
