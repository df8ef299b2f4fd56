/*
 * Takes a window table through one fixed sequence: announce the input, plan the genome, report the
 * plan and its warnings, fit the chromosomes' jobs, revise the states across the fits, restore the
 * posteriors and collect the segments. The plan and the vector of fits are the shared state: they
 * are made once, handed from step to step and finally given up to the collection. Messages go out
 * through the caller's Progress, and the pipeline's own exceptions from planning and fitting are
 * turned into the program's UsageError and WorkError on the way.
 */
#include "segmentation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "errors.h"
#include "library_console.h"

namespace cli {

namespace {

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// "3 of 23 chromosomes, 41% of the windows, about 12 s left": the time left estimated from the
// windows fitted so far.
std::string remaining(std::chrono::steady_clock::time_point t0, std::size_t jobs_done,
                      std::size_t jobs, std::size_t windows_done, std::size_t windows) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // With no windows at all the share counts as complete, which avoids dividing by zero.
    const double share = windows > 0 ? static_cast<double>(windows_done) / windows : 1.0;
    char text[128];
    // The time left assumes a constant pace per window: a quarter of the windows after 10 s gives
    // 10 * 0.75 / 0.25 = 30 s. A share of 0 would divide by zero, and after the last job nothing
    // is left to estimate, so both cases give the plain count.
    if (jobs_done < jobs && share > 0)
        std::snprintf(text, sizeof text, "%zu of %zu chromosomes, %.0f%% of the windows, about %.0f s left",
                      jobs_done, jobs, 100 * share, elapsed * (1 - share) / share);
    else
        std::snprintf(text, sizeof text, "%zu of %zu chromosomes", jobs_done, jobs);
    return text;
}

// The option of the program that gives each setting of the pipeline.
std::string option_of(const std::string &setting) {
    return setting == "states" ? "--states" : "--" + setting;
}

// Separates the two ways planning can fail: a bad setting becomes a UsageError naming the option,
// so a setting "purity" reads "invalid '--purity' value: ...", and a PlanError becomes a WorkError
// with its text unchanged. Other exceptions pass through.
copyhmm::GenomePlan plan(const copyhmm::WindowTable &table, const copyhmm::Settings &settings,
                         int threads) {
    try {
        return copyhmm::plan_genome(table, settings, threads);
    } catch (const copyhmm::SettingsError &e) {
        throw UsageError("invalid '" + option_of(e.setting()) + "' value: " + e.what());
    } catch (const copyhmm::PlanError &e) {
        throw WorkError(e.what());
    }
}

// Three significant digits, for messages only: 0.41234 gives "0.412".
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// Before the plan, which reads the whole genome: what was read and what the plan estimates.
void note_start(const copyhmm::WindowTable &table, const copyhmm::Settings &settings,
                Progress &progress) {
    std::vector<std::string> estimated;
    if (!settings.c0) estimated.push_back("c0");
    // A missing purity is announced only for a model that has one.
    if (!settings.purity && copyhmm::model_contract(settings.model).has_purity)
        estimated.push_back("purity");
    std::string text = std::to_string(table.size()) + " windows on " +
                       std::to_string(table.chrom_names.size()) +
                       (table.chrom_names.size() == 1 ? " chromosome" : " chromosomes") +
                       " read; planning the fits";
    // With both entries this gives ", estimating c0 and purity", and with none it adds nothing.
    // The wording relies on there being at most two entries; a third would need commas.
    for (std::size_t i = 0; i < estimated.size(); ++i)
        text += (i == 0 ? ", estimating " : " and ") + estimated[i];
    progress.note(text);
}

void note_plan(const copyhmm::WindowTable &table, const copyhmm::GenomePlan &p,
               Progress &progress) {
    char levels[160];
    std::snprintf(levels, sizeof levels, "c0 %.6g (%s), purity %.3g (%s); %s model, %zu states",
                  p.fit.c0, p.c0_estimated ? "estimated" : "given", p.fit.purity,
                  p.purity_estimated ? "estimated" : "given", copyhmm::model_name(p.fit.model),
                  p.fit.K.size());
    const std::size_t n_chrom = table.chrom_names.size();
    progress.note(std::to_string(table.size()) + " windows on " + std::to_string(n_chrom) +
                  (n_chrom == 1 ? " chromosome, " : " chromosomes, ") +
                  std::to_string(table.size() - p.n_informative) +
                  " dropped with both counts 0; " + levels);
    if (p.sex.present)
        progress.note(std::string("sexes: sample ") + copyhmm::sex_name(p.sex.sample.sex) +
                      (p.sex.sample.inferred ? " (read)" : " (given)") + ", control " +
                      copyhmm::sex_name(p.sex.control.sex) +
                      (!p.sex.control.inferred ? " (given)"
                       : copyhmm::mixed_pool(p.sex.control)   ? " (read: a pool with males)"
                                               : " (read)"));
    // Whether the libraries' GC bias was taken into account, so that a table without the
    // column is not taken for a corrected one.
    if (!p.fit.gc_curve.empty())
        progress.note("GC corrected: a curve of " + std::to_string(p.fit.gc_curve.gc.size()) +
                      " knots from GC " + number_text(p.fit.gc_curve.gc.front()) + " to " +
                      number_text(p.fit.gc_curve.gc.back()));
    else if (table.gc.empty())
        progress.note("GC not corrected: the table has no gc column");
    else
        progress.note("GC not corrected: too few windows with a gc value for a curve");
}

// Fits every job, a note as each one ends; a failed fit names its chromosome.
std::vector<copyhmm::ChromosomeFit> fit_all(const copyhmm::WindowTable &table,
                                            const copyhmm::GenomePlan &p, int threads,
                                            const std::vector<std::string> &trace_paths,
                                            Progress &progress) {
    // Counts the windows of the jobs, not of the table, so that the share of work done reaches 1
    // when the last job ends.
    std::size_t total_windows = 0;
    for (const copyhmm::ChromosomeJob &job : p.jobs) total_windows += job.window.size();
    // Atomic because jobs can end on different threads at the same time.
    std::atomic<std::size_t> done_jobs{0}, done_windows{0};
    const auto started = std::chrono::steady_clock::now();
    const auto note_fit = [&](std::size_t j, const copyhmm::ChromosomeFit &fit, double seconds) {
        const copyhmm::ChromosomeJob &job = p.jobs[j];
        // Each call uses the value its own increment returns; reading the counter again could pick
        // up another job's update. The two counters are updated separately, so a note may briefly
        // pair counts from different moments, which affects only its text.
        const std::size_t jobs_done = ++done_jobs;
        const std::size_t windows_done = done_windows += job.window.size();
        // chrom_first holds each chromosome's first row, and the next entry ends it, so the last
        // chromosome needs an entry after it: starts 0, 100, 250 give the second one 150 windows.
        // The index is job.chrom, a position in the table, not j, a position among the jobs.
        const std::size_t n_windows =
            table.chrom_first[job.chrom + 1] - table.chrom_first[job.chrom];
        progress.note(table.chrom_names[job.chrom] + ": " + std::to_string(n_windows) +
                      " windows, " + std::to_string(job.window.size()) + " with reads, " +
                      std::to_string(fit.n_iter) + " iterations, " + seconds_text(seconds) +
                      "; " +
                      remaining(started, jobs_done, p.jobs.size(), windows_done, total_windows));
    };
    try {
        // Lives exactly as long as the fits: it is destroyed on return, and before the handler
        // below runs if a fit throws.
        const LibraryConsole console(!progress.quiet());
        return copyhmm::fit_jobs(p, threads, trace_paths, note_fit);
    } catch (const copyhmm::JobError &e) {
        // The exception carries a position among the jobs, which has to go through the job to
        // reach the chromosome's name.
        const copyhmm::ChromosomeJob &job = p.jobs[e.job()];
        const std::string &name = table.chrom_names[job.chrom];
        throw WorkError(e.out_of_memory()
                            ? "out of memory segmenting chromosome " + name + " (" +
                                  std::to_string(job.window.size()) + " windows)"
                            : "the segmentation of chromosome " + name + " failed: " + e.what());
    }
}

}  // namespace

copyhmm::Segmentation segment_genome(const copyhmm::WindowTable &table,
                                     const copyhmm::Settings &settings, int threads,
                                     const std::vector<std::string> &trace_paths,
                                     Progress &progress) {
    note_start(table, settings, progress);
    copyhmm::GenomePlan p = plan(table, settings, threads);
    note_plan(table, p, progress);
    for (const std::string &w : p.warnings) progress.warn(w);
    std::vector<copyhmm::ChromosomeFit> fits = fit_all(table, p, threads, trace_paths, progress);
    // The cap applies to the passes after the fits; fit_all gets the caller's number unchanged.
    const int fit_threads = std::min(threads, copyhmm::kMaxFitThreads);
    // Needs every chromosome's fit finished, since it takes them all together with the plan. Its
    // result is the number of state changes merged, reported below when above 0. The posteriors
    // are restored after it, from the fits as the revision leaves them.
    const std::size_t undone = copyhmm::revise_states(p, fits, fit_threads);
    copyhmm::restore_posteriors(p, fits, fit_threads);
    if (undone > 0)
        progress.note("merged " + std::to_string(undone) +
                      (undone == 1 ? " change of state" : " changes of state") +
                      " that the genome's noise does not tell apart");
    // The plan and fits are moved from here, so any step that reads them has to come before this
    // line.
    return copyhmm::collect_segments(table, std::move(p), std::move(fits), fit_threads);
}

}  // namespace cli
