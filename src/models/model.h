// What a model supplies to the genome pipeline, and the records it exchanges with it.
//
// A model is one folder under src/models plus one row of the table of models (model_table.h):
// its name, its default states, its checks of the settings that are its own, its genome-wide
// level estimate, its fit of one chromosome's job, and the values it contributes to the outputs.
// The pipeline reaches a model only through its row.
#ifndef COPYHMM_MODELS_MODEL_H
#define COPYHMM_MODELS_MODEL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/sex_chromosomes.h"

namespace copyhmm {

// The emission models a fit can use; see docs/models.md for what each assumes.
enum class Model { ratio, specified };

// An unusable setting. setting() is the setting's neutral name ("states", "c0", "purity",
// "alpha", "beta", "r", "p_mat", "weights", "model"), what() the problem, so that each front
// end can name its own argument.
class SettingsError : public std::runtime_error {
public:
    SettingsError(std::string setting, const std::string &problem)
        : std::runtime_error(problem), setting_(std::move(setting)) {}
    const std::string &setting() const { return setting_; }

private:
    std::string setting_;
};

// What the caller chooses; every unset value is derived from the data by plan_genome.
struct Settings {
    Model model = Model::ratio;
    std::vector<double> multipliers;  // the states' copy ratios; empty: the model's defaults
    std::optional<double> c0, purity;
    // The ratio model's reading nearest this ploidy is taken (see models/ratio/solutions.h).
    std::optional<double> ploidy;
    std::optional<double> alpha, beta, r;
    std::vector<double> p_mat;    // S x S rates, column by column; empty: defaults
    std::vector<double> weights;  // S; empty: defaults
    // The libraries' sexes; none: read from chrX and chrY (models/sex_chromosomes.h).
    std::optional<Sex> sample_sex, control_sex;
    // Whether the model may revise the decoded states over the genome (ModelContract's
    // revise_states: the ratio model's merge of weak segments); false keeps the fits' states.
    bool merge_weak_segments = true;
};

// A smooth shift b(gc) of the log-odds of a window's share of reads that are the sample's, the
// GC bias that differs between the two libraries: linear between knots (gc increasing),
// constant beyond the first and the last; empty when not fitted (models/gc_curve.h).
struct GcCurve {
    std::vector<double> gc, shift;
    bool empty() const { return gc.empty(); }
};

// Everything one chromosome's fit reads besides its windows.
struct FitSettings {
    Model model = Model::ratio;
    std::vector<double> K;
    double c0 = 0, purity = 1, dispersion = 0;
    double deletion_level = 0;  // the ratio model's level of a homozygous deletion
    double alpha = 0, beta = 0, r = 0;
    std::vector<double> p_mat, weights;
    GcCurve gc_curve;  // the ratio model's GC correction; empty: none
};

// One chromosome's informative windows, as the fit takes them.
struct ChromosomeJob {
    std::size_t chrom = 0;            // index into the table's chromosomes
    std::vector<std::size_t> window;  // the table index of each window
    std::vector<std::int32_t> sample, control;
    std::vector<double> pos;          // coordinates: (midpoint - first midpoint) / unit
    // The table's covariates of these windows (see WindowTable), empty when it has none.
    std::vector<double> gc, mappability;
    // c0 times this on this chromosome: a sex chromosome's normal ratio (1 elsewhere).
    double ratio_shift = 1.0;
};

struct ChromosomeFit {
    std::vector<int> state;  // per job window; -1 for a window the model masks
    // Per job window, the posterior probability of its state under the fit, NaN where not
    // known (a masked window; a state the revision changed, until restore_posteriors); empty for a model that gives none
    // (the specified model).
    std::vector<double> posterior;
    // The fit's final rates, S x S column by column, as the model's state_posteriors reads
    // them; empty for a model without posteriors.
    std::vector<double> p_mat;
    int n_iter = 0;
    bool at_cap = false;     // the fit stopped at its iteration cap, not by converging
    double alpha_beta_diff = 0, alpha = 0, beta = 0, r = 0, dispersion = 0;
};

// One reading of the genome's levels a model considered: its scale and purity, what it implies
// (the tumour's mean copy number over the windows, the shares of the windows at 0 copies and at
// the normal 2), its log-likelihood, whether it is biologically plausible and whether it was
// taken.
struct LevelSolution {
    double c0 = 0, purity = 1, ploidy = 0, zero_share = 0, normal_share = 0, log_likelihood = 0;
    bool plausible = true, chosen = false;
};

// The genome-wide levels a model estimates over the informative windows of the whole genome.
struct GenomeLevels {
    double c0 = 0, purity = 1, dispersion = 0, deletion_level = 0;
    bool purity_estimated = false;
    bool subclonal = false;  // the fits need states between whole copy numbers
    GcCurve gc_curve;  // fitted when the covariates hold gc and the model corrects it
    std::vector<LevelSolution> solutions;  // ranked, the chosen first; empty for none
    std::vector<std::string> warnings;     // doubts about the reading, for the user
};

// The covariates of the windows a level estimate takes, aligned with them; each empty when the
// table has no such column.
struct WindowCovariates {
    std::vector<double> gc, mappability;
};

struct ModelContract {
    Model id;
    const char *name;
    // The states' multipliers when the caller gives none.
    std::vector<double> (*default_states)();
    // Refuse, with a SettingsError, what this model does not accept: check_states the
    // multipliers (after the checks every model shares), check_settings the other settings
    // (after c0 and the range of purity, before alpha, beta, r, p_mat and weights).
    void (*check_states)(const std::vector<double> &K);
    void (*check_settings)(const Settings &settings);
    // Over the informative windows of the genome, in genome order, with their covariates; a
    // given c0 or purity is used as it is. c0 is NaN when it cannot be estimated. A model that
    // corrects GC fits its curve here and reads c0 and purity from the corrected windows. On up
    // to threads threads; the same levels whatever it is.
    GenomeLevels (*estimate_levels)(const std::vector<int> &sample,
                                    const std::vector<int> &control,
                                    const WindowCovariates &covariates,
                                    const std::vector<double> &K, std::optional<double> c0,
                                    std::optional<double> purity, std::optional<double> ploidy,
                                    int threads);
    // One job's fit, its trace appended to trace_path ("/dev/null" for none), on up to threads
    // threads; throws std::runtime_error when it refuses the job.
    ChromosomeFit (*fit_job)(const FitSettings &fit, const ChromosomeJob &job,
                             const std::string &trace_path, int threads);
    // The starting alpha and beta of its Gamma prior of the depth, from the n control counts;
    // null for a model without that prior, whose alpha and beta are NaN in the plan (and
    // alpha, beta and alpha_beta_diff in each fit).
    void (*start_depth_prior)(std::size_t n, const std::int32_t *control, double &alpha,
                              double &beta);
    // Whether the model has a purity, estimated when not given; without one it is 1.
    bool has_purity;
    // The default states K extended with the states the genome's windows need beyond them (the
    // informative windows in genome order, with each one's chromosome), under the genome's
    // levels; null for a model whose states are fixed. Applied only when the caller gives
    // neither states nor rates nor weights.
    std::vector<double> (*states_for_data)(const std::vector<double> &K,
                                           const GenomeLevels &levels,
                                           const std::vector<int> &chrom,
                                           const std::vector<int> &sample,
                                           const std::vector<int> &control) = nullptr;
    // Its revision of the decoded states over the whole genome once every job is fitted: n
    // fitted windows in genome order (chrom codes contiguous) with their log2 ratios as the
    // outputs give them, state revised in place; returns how many changes of state it undid.
    // On up to threads threads, the same states whatever it is. Null for a model that keeps its
    // decoded states.
    std::size_t (*revise_states)(std::size_t n, const int *chrom, const double *log2_ratio,
                                 int *state, int threads);
    // The multipliers that states_for_data may add, in the order it adds them; null for a
    // model whose states are fixed.
    const std::vector<double> &(*high_states)() = nullptr;
    // The posteriors of a job's states as they stand after the revision, under its fit's final
    // parameters: fit.posterior[i] of fit.state[i] (NaN where -1), on up to threads threads.
    // Null for a model without posteriors.
    void (*state_posteriors)(const FitSettings &settings, const ChromosomeJob &job,
                             ChromosomeFit &fit, int threads) = nullptr;
    // The multipliers of the states between whole copy numbers that states_for_data may add
    // (all of them or none), before the high states; null for a model whose states are fixed.
    const std::vector<double> &(*subclonal_states)() = nullptr;
};

}  // namespace copyhmm

#endif
