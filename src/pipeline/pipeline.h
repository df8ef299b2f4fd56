// The genome pipeline shared by every front end: a validated window table in, segments out.
//
//   plan_genome        drops the windows without reads, derives every default the settings
//                      leave open (states, c0, purity, dispersion, starting values, coordinate
//                      unit) and builds one job per chromosome with informative windows;
//   fit_job            fits one job by its model's row of the table of models (any scheduler
//                      may run the jobs, in any order, at once);
//   fit_jobs           the genome scheduler: every job of a plan over threads (the program's;
//                      R runs its jobs in processes and shares cores by threads_per_fit);
//   revise_states      the model's revision of the states over the whole genome, once every
//                      job is fitted;
//   collect_segments   puts the jobs' states back into table order and collapses them into
//                      segments.
// The records a model exchanges with the pipeline (Settings, FitSettings, ChromosomeJob,
// ChromosomeFit) are in models/model.h; the writers of every output format in
// output/formats.h. R reaches these steps through the .C routines of src/capi, the program
// calls them directly; both therefore give the same states, segments and parameters, bit for
// bit, on the same table and settings.
#ifndef COPYHMM_PIPELINE_PIPELINE_H
#define COPYHMM_PIPELINE_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/model_table.h"
#include "table/window_table.h"

namespace copyhmm {

// The table leaves nothing that can be fitted (every window without reads, c0 not estimable).
class PlanError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct GenomePlan {
    FitSettings fit;
    bool c0_estimated = false, purity_estimated = false;
    double unit = 1;                         // coordinate unit (bases)
    std::vector<std::uint8_t> informative;   // per table window: 1 when it is fitted
    std::size_t n_informative = 0;
    std::vector<ChromosomeJob> jobs;         // genome order
    SexChromosomes sex;                      // the libraries' sexes, chrX's and chrY's normal
    // The model's readings of the genome's levels, ranked, the chosen first (empty for a model
    // without them), and its doubts about the choice, for the front ends to warn of.
    std::vector<LevelSolution> solutions;
    std::vector<std::string> warnings;
    bool merge_weak_segments = true;         // as the settings give it
};

// c0 on chromosome chrom: times its sex-chromosome ratio shift.
double chromosome_c0(const GenomePlan &plan, std::size_t chrom);

// Window i of a job as the outputs give its log2 ratio: against its chromosome's c0, less the
// fit's GC curve at its gc (b / ln 2) when the fit has a curve and the job gc values.
double fitted_log2_ratio(const GenomePlan &plan, const ChromosomeJob &job, std::size_t i);

// The values of a table's covariate column at these windows; none when the table has no such
// column. Jobs carry their windows' covariates so.
std::vector<double> covariate_at(const std::vector<double> &column,
                                 const std::vector<std::size_t> &windows);

// Throws SettingsError for unusable settings and PlanError when nothing can be fitted. On up to
// threads threads; the same plan whatever it is.
GenomePlan plan_genome(const WindowTable &table, const Settings &settings, int threads = 1);

// The most threads one fit takes.
constexpr int kMaxFitThreads = 256;

// One job's fit, its trace appended to trace_path ("/dev/null" for none). Throws
// std::runtime_error when the fit refuses the job. threads (1 .. kMaxFitThreads): how many
// threads the fit may use (either model), the same results and trace log whatever it is; only
// the calling thread writes to the library's console.
ChromosomeFit fit_job(const FitSettings &fit, const ChromosomeJob &job,
                      const std::string &trace_path, int threads = 1);

// The threads each fit takes when `jobs` jobs share `threads` threads: the jobs that run at once
// (at most one per thread) split the threads evenly, each fit taking at least 1 and at most
// kMaxFitThreads. The results do not depend on it, only the time they take.
int threads_per_fit(int threads, std::size_t jobs);

// A job's fit failed: job() is its index in the plan, out_of_memory() whether memory ran out,
// what() the fit's message.
class JobError : public std::runtime_error {
public:
    JobError(std::size_t job, bool out_of_memory, const std::string &what)
        : std::runtime_error(what), job_(job), out_of_memory_(out_of_memory) {}
    std::size_t job() const { return job_; }
    bool out_of_memory() const { return out_of_memory_; }

private:
    std::size_t job_;
    bool out_of_memory_;
};

// Called on the thread that fitted job (its index in the plan), once per job, as soon as its fit
// is done; seconds is the time its fit took. Calls may come from several threads at once.
using JobDone = std::function<void(std::size_t job, const ChromosomeFit &fit, double seconds)>;

// Every job of plan fitted on up to `threads` threads, the largest job first so that the
// threads finish together, each fit on threads_per_fit(threads, jobs) threads and its trace
// appended to trace_paths[job.chrom]. fits[j] belongs to plan.jobs[j], the same whatever the
// threads. Once a fit fails no further job starts, and the first failure is thrown as a
// JobError when the running fits have ended.
std::vector<ChromosomeFit> fit_jobs(const GenomePlan &plan, int threads,
                                    const std::vector<std::string> &trace_paths,
                                    const JobDone &on_done);

// After every job's fit and before collect_segments: the model's revision of the decoded
// states over the whole genome (ModelContract::revise_states; the ratio model merges segments
// that the genome's noise does not tell from a neighbour, models/ratio/weak_segments.h), unless
// plan.merge_weak_segments is false. fits[j] belongs to plan.jobs[j]; masked windows (state -1)
// stay so; a window whose state is changed loses its posterior (NaN). Returns how many changes
// of state were undone (0 for a model without a revision). On up to threads threads; the same
// states whatever it is.
std::size_t revise_states(const GenomePlan &plan, std::vector<ChromosomeFit> &fits,
                          int threads = 1);

// After revise_states: each fit's posteriors of its states as revised, where the revision
// changed any (a window with a state and no posterior), by the model's state_posteriors (one
// more forward and backward pass over that chromosome, on up to threads threads); fits whose
// states stand keep their own posteriors, which these equal bit for bit.
void restore_posteriors(const GenomePlan &plan, std::vector<ChromosomeFit> &fits, int threads);

// One job's posteriors of fit.state under its fit's final parameters into fit.posterior, its c0
// shifted on a sex chromosome as fit_job shifts it; nothing for a model without posteriors.
void job_posteriors(const FitSettings &settings, const ChromosomeJob &job, ChromosomeFit &fit,
                    int threads);

struct Segment {
    std::size_t chrom;        // index into the table's chromosomes
    std::size_t first, last;  // table indices of its first and last window
    int n_windows;            // its fitted windows (dropped ones inside it are not counted)
    int state;
    double mean_log2_ratio;
    // The mean of its windows' posteriors, summed in window order; NaN when any has none.
    double confidence = std::numeric_limits<double>::quiet_NaN();
};

struct ChromosomeSummary {
    std::size_t n_windows = 0, n_fitted = 0;  // n_fitted: with a state (not masked)
    bool fitted = false;  // false when every window of the chromosome was dropped
    ChromosomeFit fit;    // its state vector emptied once collected
};

// With a GC curve in plan.fit.gc_curve (the table had gc and the model corrected it) each
// window's log2 ratio, and so each seg.mean, is corrected: log2 ratio - b(gc) / ln 2; the
// windows the correction masks have state -1 and NaN, as dropped windows.
struct Segmentation {
    GenomePlan plan;                  // jobs' windows released once collected
    std::vector<int> state;           // per table window; -1 for a dropped or masked window
    std::vector<double> log2_ratio;   // per table window; NaN for a dropped or masked window
    // per table window, the posterior probability of its state (ChromosomeFit::posterior); NaN
    // where not known; empty: none known
    std::vector<double> posterior;
    std::vector<ChromosomeSummary> chromosomes;
    std::vector<Segment> segments;
};

// fits[j] belongs to plan.jobs[j]. On up to threads threads; the same segmentation whatever it
// is.
Segmentation collect_segments(const WindowTable &table, GenomePlan plan,
                              std::vector<ChromosomeFit> fits, int threads = 1);

// The tumour copy ratio (1 normal) and the integer copy number of a state: two copies normal;
// on chromosome chrom, as many as the sample's normal there (a male's chrX 1). A state halfway
// between two whole numbers (a subclonal state, or half a male's chrX) takes the one away from
// the normal copies, but never 0: the level of part of the cells' loss is no homozygous deletion.
double copy_ratio(const FitSettings &fit, int state);
int whole_copies(double copies, int normal);
int copy_number(const FitSettings &fit, int state);
int copy_number(const GenomePlan &plan, std::size_t chrom, int state);
// The sample's normal copy number on chromosome chrom: 2, or a sex chromosome's.
int normal_copies(const GenomePlan &plan, std::size_t chrom);

}  // namespace copyhmm

#endif
