// The ratio model: the segmentation layer's second model, beside the one of CNV_HMM_func_1, for
// counts as real libraries give them: overdispersed, with depth waves that both libraries share,
// from impure tumours, with outlier windows and homozygous deletions.
//
// What the model assumes and why, with its measurements, is written once, for users, in
// docs/models.md.
#ifndef COPYHMM_MODELS_RATIO_RATIO_MODEL_H
#define COPYHMM_MODELS_RATIO_RATIO_MODEL_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "models/model.h"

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
constexpr double RATIO_FIT_GAIN_PER_WINDOW = 1e-5;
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
    // Whether the genome's levels need states between whole copy numbers (subclonal_states.h).
    bool subclonal = false;
    // The readings considered, ranked, the chosen first (models/ratio/solutions.h), and the
    // doubts about the choice worth a warning.
    std::vector<LevelSolution> solutions = {};
    std::vector<std::string> warnings = {};
};

// The default states' tumour copy ratios K (copy number 2 K), normal (1) at index 1.
std::vector<double> ratio_model_multipliers();

// Over the informative windows (sample + control > 0) of the whole genome, in genome order; K the
// states (ratio_model_multipliers()), of which those up to RATIO_LADDER_TOP carry the ladder.
// c0 and purity are used as given when set; with ploidy, the reading of ploidy nearest it is
// taken instead of the rule's choice. Its independent fits run on up to threads threads; the
// levels are the same whatever it is.
RatioLevels estimate_ratio_levels(std::size_t n, const std::int32_t *sample,
                                  const std::int32_t *control, const std::vector<double> &K,
                                  std::optional<double> c0, std::optional<double> purity,
                                  std::optional<double> ploidy = std::nullopt, int threads = 1);

struct RatioChromosomeFit {
    std::vector<int> state;  // per window, the index into K
    // Per window, the posterior probability of its state under the final parameters (those of
    // the path), from one forward and backward pass; NaN for a masked window.
    std::vector<double> posterior;
    // The fitted decay rate and dispersion, and the chromosome's log-likelihood under the fit.
    double r = 0, dispersion = 0, log_likelihood = 0;
    int n_iter = 0;
    bool at_cap = false;
    std::vector<double> p_mat;  // S x S, column by column, diagonal 0
};

// One chromosome: n informative windows in order; pos as the library's model gets them (see
// copyhmm_positions), non-decreasing; starting r, p_mat (S x S, column by column, diagonal 0)
// and weights as copyhmm_default_transitions gives. trace may be null; else a line per round
// and a last line are written. threads: how many threads the passes may use (the results do
// not depend on it); only the caller's thread writes to the library's console. shift, when
// given, is each window's log-odds shift of its share (gc_bias.h), NaN for a masked window,
// which carries no weight and is given state -1.
RatioChromosomeFit fit_ratio_chromosome(int n, const std::int32_t *sample,
                                        const std::int32_t *control, const double *pos,
                                        const std::vector<double> &K, const RatioLevels &levels,
                                        double r_start, const std::vector<double> &p_mat_start,
                                        const std::vector<double> &weights, std::FILE *trace,
                                        int threads = 1, const double *shift = nullptr);

// Each window's posterior probability of state[i] (NaN where state[i] < 0) under the chain of
// a fit: the windows, K, levels and shift as fit_ratio_chromosome took them, levels.dispersion,
// r and p_mat (S x S, column by column) the fit's final values. For states the fit decoded,
// its own posteriors, bit for bit; for states revised after it, theirs. One forward and
// backward pass, the same results on any number of threads.
std::vector<double> ratio_state_posteriors(int n, const std::int32_t *sample,
                                           const std::int32_t *control, const double *pos,
                                           const std::vector<double> &K,
                                           const RatioLevels &levels, double r,
                                           const std::vector<double> &p_mat, const int *state,
                                           int threads = 1, const double *shift = nullptr);

// ---- Building blocks, shared by the level estimate and the chromosome fit ----

// The distinct (sample, control) pairs of a set of windows with their multiplicities, and
// indices of each pair's sample, control and total among their distinct values, so that terms
// of one value are computed once. Windows may fall in bins whose shares are shifted by the
// bin's log-odds (a GC correction, quantised); pairs and values are then distinct within their
// bin. A bin of shift NaN holds windows given no weight: their emission is 1 in every state.
struct RatioPairs {
    std::vector<std::int32_t> s, c;
    std::vector<double> count;
    std::vector<int> of_window;                    // window -> pair
    std::vector<double> bin_shift;                 // per bin; one bin of shift 0 without bins
    std::vector<int> bin;                          // pair -> bin
    std::vector<std::int32_t> s_values, c_values;
    std::vector<std::int64_t> n_values;
    std::vector<int> s_bin, c_bin, n_bin;          // value -> bin
    std::vector<int> s_index, c_index, n_index;   // pair -> value
    std::vector<double> log_choose;                // ln C(N, s) per pair
};
// window_bin: each window's bin among bin_shift; null for one bin of shift 0. On up to threads
// threads; the same pairs whatever it is.
RatioPairs ratio_pairs(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                       const int *window_bin = nullptr,
                       const std::vector<double> &bin_shift = {}, int threads = 1);

// The level of each state under purity: purity K + 1 - purity, the deletion's K taken as the
// residual level of mismapped reads.
std::vector<double> ratio_levels_of(const std::vector<double> &K, double purity, double residual);

// ln of each state's emission of every pair, out[i * S + k], with mean shares c0 level e^b /
// (1 + c0 level e^b), b the shift of the pair's bin, and dispersion v; outlier part included. regular, when given, receives the share of
// each emission that its beta-binomial part makes. On up to threads threads; the same table
// whatever it is.
void ratio_log_emission(const RatioPairs &pairs, const std::vector<double> &level, double c0,
                        double v, std::vector<double> &out, std::vector<double> *regular = nullptr,
                        int threads = 1);

}  // namespace copyhmm

#endif
