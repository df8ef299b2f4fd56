// The genome pipeline shared by every front end: a validated window table in, segments out.
//
//   plan_genome        drops the windows without reads, derives every default the settings
//                      leave open (states, c0, purity, dispersion, starting values, coordinate
//                      unit) and builds one job per chromosome with informative windows;
//   fit_job            fits one job (any scheduler may run the jobs, in any order, at once);
//   collect_segments   puts the jobs' states back into table order and collapses them into
//                      segments.
// The writers of every output format are in output_formats.h. R reaches these steps through
// the .C shims of c_api.cpp, the program calls them directly; both therefore give the same
// states, segments and parameters, bit for bit, on the same table and settings.
#ifndef COPYHMM_PIPELINE_PIPELINE_H
#define COPYHMM_PIPELINE_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "table/window_table.h"

namespace copyhmm {

// The emission models a fit can use; see docs/models.md for what each assumes.
enum class Model { ratio, specified };

// "ratio" or "specified".
const char *model_name(Model model);
// The model of that name, or none.
std::optional<Model> model_named(const std::string &name);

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

// The table leaves nothing that can be fitted (every window without reads, c0 not estimable).
class PlanError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the caller chooses; every unset value is derived from the data by plan_genome.
struct Settings {
    Model model = Model::ratio;
    std::vector<double> multipliers;  // the states' copy ratios; empty: the model's defaults
    std::optional<double> c0, purity;
    std::optional<double> alpha, beta, r;
    std::vector<double> p_mat;    // S x S rates, column by column; empty: defaults
    std::vector<double> weights;  // S; empty: defaults
};

// Everything one chromosome's fit reads besides its windows.
struct FitSettings {
    Model model = Model::ratio;
    std::vector<double> K;
    double c0 = 0, purity = 1, dispersion = 0;
    double deletion_level = 0;  // the ratio model's level of a homozygous deletion
    double alpha = 0, beta = 0, r = 0;
    std::vector<double> p_mat, weights;
};

// One chromosome's informative windows, as the fit takes them.
struct ChromosomeJob {
    std::size_t chrom = 0;            // index into the table's chromosomes
    std::vector<std::size_t> window;  // the table index of each window
    std::vector<std::int32_t> sample, control;
    std::vector<double> pos;          // coordinates: (midpoint - first midpoint) / unit
};

struct GenomePlan {
    FitSettings fit;
    bool c0_estimated = false, purity_estimated = false;
    double unit = 1;                         // coordinate unit (bases)
    std::vector<std::uint8_t> informative;   // per table window: 1 when it is fitted
    std::size_t n_informative = 0;
    std::vector<ChromosomeJob> jobs;         // genome order
};

// Throws SettingsError for unusable settings and PlanError when nothing can be fitted.
GenomePlan plan_genome(const WindowTable &table, const Settings &settings);

struct ChromosomeFit {
    std::vector<int> state;  // per job window
    int n_iter = 0;
    bool at_cap = false;     // the fit stopped at its iteration cap, not by converging
    double alpha_beta_diff = 0, alpha = 0, beta = 0, r = 0, dispersion = 0;
};

// The most threads one fit takes.
constexpr int kMaxFitThreads = 256;

// One job's fit, its trace appended to trace_path ("/dev/null" for none). Throws
// std::runtime_error when the fit refuses the job. threads (1 .. kMaxFitThreads): how many
// threads the fit may use (either model), the same results and trace log whatever it is; only
// the calling thread writes to the library's console.
ChromosomeFit fit_job(const FitSettings &fit, const ChromosomeJob &job,
                      const std::string &trace_path, int threads = 1);

struct Segment {
    std::size_t chrom;        // index into the table's chromosomes
    std::size_t first, last;  // table indices of its first and last window
    int n_windows;            // its fitted windows (dropped ones inside it are not counted)
    int state;
    double mean_log2_ratio;
};

struct ChromosomeSummary {
    std::size_t n_windows = 0, n_fitted = 0;
    bool fitted = false;  // false when every window of the chromosome was dropped
    ChromosomeFit fit;    // its state vector emptied once collected
};

struct Segmentation {
    GenomePlan plan;                  // jobs' windows released once collected
    std::vector<int> state;           // per table window; -1 for a dropped window
    std::vector<double> log2_ratio;   // per table window; NaN for a dropped window
    std::vector<ChromosomeSummary> chromosomes;
    std::vector<Segment> segments;
};

// fits[j] belongs to plan.jobs[j].
Segmentation collect_segments(const WindowTable &table, GenomePlan plan,
                              std::vector<ChromosomeFit> fits);

// The tumour copy ratio and the integer copy number (two copies normal) of a state.
double copy_ratio(const FitSettings &fit, int state);
int copy_number(const FitSettings &fit, int state);

}  // namespace copyhmm

#endif
