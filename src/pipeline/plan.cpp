// plan_genome: the informative windows, every default the settings leave open, and one job per
// chromosome.
#include <cmath>
#include <cstdio>
#include <climits>
#include <optional>
#include <string>

#include "copyhmm_segment.h"
#include "core/parallel_for.h"
#include "fit/search_ranges.h"
#include "models/model_table.h"
#include "models/start_transitions.h"
#include "pipeline/coordinates.h"
#include "pipeline/windows.h"
#include "pipeline/pipeline.h"
#include "pipeline/sex_plan.h"

namespace copyhmm {

namespace {

// The largest copy ratio a state may have (200 copies): far beyond any amplification seen, and
// a bound that keeps every state's share of a window's reads away from 1.
constexpr double kMostMultiplier = 100.0;
// A given c0 this many times away from the windows' own sample-to-control ratio would put every
// window far outside the states: a scale from another table, or the inverse of the right one.
constexpr double kFarthestC0 = 100.0;

// NaN and the infinities fail too, so a caller that needs a range adds only the upper limit.
bool positive_number(double v) { return std::isfinite(v) && v > 0.0; }

// Six significant digits, enough for a message: 0.1234567 reads 0.123457. A value just beyond a
// limit can read as the limit itself, which is what precise_text is for.
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// As many digits as tell the value from its neighbours at the limit (1.0000001, not 1).
std::string precise_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// A given c0 within kFarthestC0 of the windows' own ratio (summed over the windows with both
// counts positive); none such, nothing to compare with.
void check_given_c0(std::optional<double> c0, const std::vector<int> &sample,
                    const std::vector<int> &control) {
    if (!c0) return;
    // Summed as doubles, so that the totals of many int counts cannot overflow.
    double s = 0.0, c = 0.0;
    for (std::size_t i = 0; i < sample.size(); ++i)
        if (sample[i] > 0 && control[i] > 0) {
            s += sample[i];
            c += control[i];
        }
    if (!(s > 0.0 && c > 0.0)) return;
    const double own = s / c;
    // Both limits are themselves accepted: with an own ratio of 0.5, a given c0 from 0.005 to 50
    // passes.
    if (*c0 > own * kFarthestC0 || *c0 < own / kFarthestC0)
        throw SettingsError("c0", "is " + number_text(*c0) + ", more than " +
                                      number_text(kFarthestC0) +
                                      " times away from the windows' own sample-to-control "
                                      "ratio, " + number_text(own) +
                                      "; no state could explain the windows");
}

// Runs on the model's default states as well as on given ones. The count is settled first, then
// each value, and the model's own rule comes last, so check_states sees only lists of allowed
// length with distinct, finite multipliers in range.
void check_multipliers(const std::vector<double> &K, const ModelContract &model) {
    if (K.size() < 2) throw SettingsError("states", "at least 2 states are needed");
    if (K.size() > static_cast<std::size_t>(COPYHMM_MAX_STATES))
        throw SettingsError("states", std::to_string(K.size()) + " states given; at most " +
                                          std::to_string(COPYHMM_MAX_STATES) + " are fitted");
    for (std::size_t k = 0; k < K.size(); ++k) {
        if (!std::isfinite(K[k]) || K[k] < 0.0)
            throw SettingsError("states", "every multiplier must be a non-negative finite number");
        if (K[k] > kMostMultiplier)
            throw SettingsError("states", "multiplier " + number_text(K[k]) + " is above " +
                                              number_text(kMostMultiplier) +
                                              ", the largest copy ratio a state may have");
        // Compares with the earlier multipliers only, so each pair is met once. The comparison is
        // exact: 1 and 1.0000001 count as two states. The limit on the number of states keeps this
        // quadratic loop short.
        for (std::size_t l = 0; l < k; ++l)
            if (K[l] == K[k])
                throw SettingsError("states", "multiplier " + number_text(K[k]) +
                                                  " is given twice; every state needs its own");
    }
    model.check_states(K);
}

// Looks only at what the settings give: an unset optional or an empty vector passes and is filled
// in later by plan_genome. S is the number of states before the model adapts them to the data, and
// p_mat and weights are measured against it. The first fault found is thrown, so the order of the
// checks decides which message the user sees.
void check_settings(const Settings &s, const ModelContract &model, std::size_t S) {
    if (s.c0 && !positive_number(*s.c0))
        throw SettingsError("c0", "must be a positive finite number, not " + number_text(*s.c0));
    if (s.purity && !(std::isfinite(*s.purity) && *s.purity > 0.0 && *s.purity <= 1.0))
        throw SettingsError("purity", "must be a number above 0 and at most 1, not " +
                                          precise_text(*s.purity));
    model.check_settings(s);
    if (s.alpha && !(positive_number(*s.alpha) && *s.alpha < copyhmm::kAlphaMax))
        throw SettingsError("alpha", "must be a number above 0 and below " +
                                         number_text(copyhmm::kAlphaMax) + ", the search's range");
    if (s.beta && !(positive_number(*s.beta) && *s.beta < copyhmm::kBetaMax))
        throw SettingsError("beta", "must be a number above 0 and below " +
                                        number_text(copyhmm::kBetaMax) + ", the search's range");
    // The limit itself is allowed here, unlike for alpha and beta, whose upper limits are
    // excluded.
    if (s.r && !(positive_number(*s.r) && *s.r <= copyhmm::kDecayRateMax))
        throw SettingsError("r", "must be a number above 0 and at most " +
                                     number_text(copyhmm::kDecayRateMax) + ", the search's range");
    if (!s.p_mat.empty()) {
        if (s.p_mat.size() != S * S)
            throw SettingsError("p_mat", "must hold " + std::to_string(S * S) + " rates, " +
                                             "an S x S matrix for " + std::to_string(S) +
                                             " states");
        bool any_positive = false;
        for (double v : s.p_mat) {
            if (!std::isfinite(v) || v < 0.0)
                throw SettingsError("p_mat", "every rate must be a non-negative finite number");
            any_positive = any_positive || v > 0.0;
        }
        if (!any_positive)
            throw SettingsError("p_mat", "every rate is 0: no change of state could be found");
        // A row's rates times the chance of a change are the probabilities of leaving it: above
        // 1 in all, the chance of staying would turn negative on long gaps.
        for (std::size_t k = 0; k < S; ++k) {
            double sum = 0.0;
            // The matrix is stored by columns: row k, column l is at k + l * S, so with 3 states
            // row 1 is read from places 1, 4 and 7. The diagonal counts towards the sum as well.
            for (std::size_t l = 0; l < S; ++l) sum += s.p_mat[k + l * S];
            if (sum > 1.0)
                throw SettingsError("p_mat", "row " + std::to_string(k + 1) + " sums to " +
                                                 number_text(sum) + ", above 1");
        }
    }
    if (!s.weights.empty()) {
        if (s.weights.size() != S)
            throw SettingsError("weights", "must hold one weight per state (" +
                                               std::to_string(S) + ")");
        // Negative weights down to, but not including, -1 are accepted; 0 is valid too.
        for (double v : s.weights)
            if (!std::isfinite(v) || v <= -1.0)
                throw SettingsError("weights", "every weight must be a finite number above -1");
    }
}

// On blocks of windows over threads: each block's informative windows counted, then copied
// from the block's place, so that they stand in table order.
Informative informative_windows(const WindowTable &t, GenomePlan &plan, int threads) {
    Informative in;
    const std::size_t n = t.size();
    // One byte per window, so that threads can set the flags of neighbouring windows at once
    // without touching each other's memory.
    plan.informative.assign(n, 0);
    // One block when serial; otherwise up to four per thread, but no more than n / kMinBlock. A
    // table shorter than kMinBlock makes that quotient 0, and the outer max lifts it to 1, so
    // block_first never divides by 0.
    const int blocks = threads < 2 ? 1
                                   : static_cast<int>(std::max<std::size_t>(
                                         1, std::min<std::size_t>(4 * threads, n / kMinBlock)));
    const auto block_first = [&](int b) { return n * static_cast<std::size_t>(b) / blocks; };
    std::vector<std::size_t> before(static_cast<std::size_t>(blocks) + 1, 0);
    parallel_for(blocks, threads, [&](int b) {
        std::size_t k = 0;
        for (std::size_t i = block_first(b); i < block_first(b + 1); ++i)
            if (informative_window(t.sample[i], t.control[i])) {
                plan.informative[i] = 1;
                ++k;
            }
        before[static_cast<std::size_t>(b) + 1] = k;
    });
    // Turns the counts into each block's first output place: 4, 1, 3 become 0, 4, 5, 8. The last
    // entry is the total.
    for (int b = 0; b < blocks; ++b) before[b + 1] += before[b];
    const std::size_t m = before[blocks];
    // Checked before anything is sized or narrowed: plan_genome holds the number of windows in an
    // int.
    if (m > static_cast<std::size_t>(INT_MAX))
        throw PlanError("the table has " + std::to_string(m) +
                        " windows with reads, more than the " + std::to_string(INT_MAX) +
                        " one segmentation can take");
    // Sized in full before the copying pass, since the blocks then write by index into ranges of
    // their own and no vector may move under them.
    for (auto *v : {&in.chrom, &in.sample, &in.control}) v->resize(m);
    for (auto *v : {&in.start, &in.end}) v->resize(m);
    parallel_for(blocks, threads, [&](int b) {
        const std::size_t first = block_first(b);
        if (first == block_first(b + 1)) return;
        // The chromosome of the block's first window: the last that starts at or before it.
        std::size_t c = static_cast<std::size_t>(
            std::upper_bound(t.chrom_first.begin(), t.chrom_first.end(), first) -
            t.chrom_first.begin() - 1);
        // i runs over the table and j over the output, which moves on only at an informative
        // window. The chromosome c is carried along, stepping over those without windows, instead
        // of being searched for again at each one.
        for (std::size_t i = first, j = before[b]; i < block_first(b + 1); ++i) {
            while (i >= t.chrom_first[c + 1]) ++c;
            if (!plan.informative[i]) continue;
            in.chrom[j] = static_cast<int>(c);
            in.sample[j] = t.sample[i];
            in.control[j] = t.control[i];
            in.start[j] = static_cast<double>(t.start[i]);
            in.end[j] = static_cast<double>(t.end[i]);
            ++j;
        }
    });
    plan.n_informative = m;
    return in;
}

// The covariates of the informative windows, in their order.
WindowCovariates informative_covariates(const WindowTable &t, const GenomePlan &plan) {
    // A column the table lacks stays empty, while a present one gets exactly one value per flagged
    // window. The flags must therefore be final when this is called, or the covariates would no
    // longer line up with the counts.
    WindowCovariates cov;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!plan.informative[i]) continue;
        if (!t.gc.empty()) cov.gc.push_back(t.gc[i]);
        if (!t.mappability.empty()) cov.mappability.push_back(t.mappability[i]);
    }
    return cov;
}

// The chromosomes' jobs apart, on up to threads threads; those with windows kept in order.
void build_jobs(const WindowTable &t, const Informative &in, GenomePlan &plan, int threads) {
    // Relies on the entries of in standing in the order of the set flags of plan.informative: the
    // k-th set flag belongs to entry k. If one changes without the other, a job gets the counts of
    // other windows. chrom_first has one entry more than there are chromosomes, which closes the
    // last one.
    const std::size_t n_chrom = t.chrom_first.size() - 1;
    std::vector<std::size_t> before(n_chrom + 1, 0);  // informative windows before each
    for (std::size_t c = 0; c < n_chrom; ++c) {
        std::size_t k = 0;
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) k += plan.informative[i];
        before[c + 1] = before[c] + k;
    }
    std::vector<ChromosomeJob> jobs(n_chrom);
    // The threads the chromosomes leave idle take part in each one's positions.
    std::size_t with_windows = 0;
    // Chromosomes without windows are not counted, as they would take a share of the threads and
    // do no work.
    for (std::size_t c = 0; c < n_chrom; ++c) with_windows += before[c + 1] > before[c];
    const int per_job = threads_per_fit(threads, with_windows);
    // Each call writes only to its own element of jobs, which was sized beforehand, so the threads
    // need no lock.
    parallel_for(static_cast<int>(n_chrom), threads, [&](int chrom) {
        const std::size_t c = static_cast<std::size_t>(chrom);
        ChromosomeJob &job = jobs[c];
        job.chrom = c;
        const std::size_t first = before[c], next = before[c + 1];
        // The job stays without windows, and the loop at the end passes over it.
        if (first == next) return;
        job.window.reserve(next - first);
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i)
            if (plan.informative[i]) job.window.push_back(i);
        // before[c] counts flagged windows, so it indexes the compact arrays of in, whereas
        // job.window holds table indices. With 5 flagged windows ahead of the chromosome, its
        // counts begin at in.sample[5].
        job.sample.assign(in.sample.begin() + first, in.sample.begin() + next);
        job.control.assign(in.control.begin() + first, in.control.begin() + next);
        job.pos.resize(job.window.size());
        window_positions(job.window.size(), in.start.data() + first, in.end.data() + first, plan.unit,
                         job.pos.data(), per_job);
        job.gc = covariate_at(t.gc, job.window);
        job.mappability = covariate_at(t.mappability, job.window);
        // Without a plan for the sex chromosomes the job keeps its default shift; otherwise there
        // must be one entry per chromosome of the table.
        if (!plan.sex.chromosomes.empty()) job.ratio_shift = plan.sex.chromosomes[c].ratio_shift;
    });
    // Done serially to keep genome order. A job's place in plan.jobs can differ from its
    // chromosome's index, since chromosomes without windows are skipped: job.chrom gives the
    // latter.
    for (ChromosomeJob &job : jobs)
        if (!job.window.empty()) plan.jobs.push_back(std::move(job));
}

}  // namespace

// An empty column yields an empty result, not one of zeros, so that a job can tell a missing
// covariate. Each index must lie within the column, as none is checked.
std::vector<double> covariate_at(const std::vector<double> &column,
                                 const std::vector<std::size_t> &windows) {
    std::vector<double> values;
    if (column.empty()) return values;
    values.reserve(windows.size());
    for (std::size_t i : windows) values.push_back(column[i]);
    return values;
}

// The steps depend on one another. Settings are checked before any window is read, the windows to
// fit are settled before the levels are estimated from them, the levels may change the states, and
// the states size the transitions. Jobs are cut last, when flags, unit and shifts are all final. A
// failure at any step throws, so no half-built plan is returned.
GenomePlan plan_genome(const WindowTable &table, const Settings &settings, int threads) {
    const ModelContract &model = model_contract(settings.model);
    GenomePlan plan;
    FitSettings &fit = plan.fit;
    fit.model = settings.model;
    fit.K = settings.multipliers.empty() ? model.default_states() : settings.multipliers;
    check_multipliers(fit.K, model);
    check_settings(settings, model, fit.K.size());

    Informative in = informative_windows(table, plan, threads);
    plan_sex_chromosomes(table, in, settings, plan, threads);
    // Follows the sex plan, whose result it reads from plan, and precedes every use of the number
    // of windows below.
    leave_out_unfitted(in, plan);
    int n = static_cast<int>(plan.n_informative);
    if (n == 0)
        throw PlanError("every window has sample and control counts 0; there is nothing to "
                        "segment");

    // Without a window of reads in both libraries there is no ratio to learn c0 from.
    bool any_pair = false;
    // Stops at the first window with both counts positive; one is enough to go on.
    for (int i = 0; i < n && !any_pair; ++i) any_pair = in.sample[i] > 0 && in.control[i] > 0;
    if (!settings.c0 && !any_pair)
        throw PlanError("c0 cannot be estimated: no window has both counts positive; give it");
    check_given_c0(settings.c0, in.sample, in.control);

    const LevelWindows level_input =
        level_windows(in, plan, informative_covariates(table, plan));
    // A given c0, purity or ploidy goes in as an optional, and the values that come back are the
    // ones used, whether given or estimated.
    const GenomeLevels levels =
        model.estimate_levels(level_input.sample, level_input.control, level_input.covariates,
                              fit.K, settings.c0, settings.purity, settings.ploidy, threads);
    // Also catches NaN and infinity, which would otherwise reach every job through fit.c0.
    if (!positive_number(levels.c0)) throw PlanError("c0 cannot be estimated from the windows");
    fit.c0 = levels.c0;
    fit.purity = levels.purity;
    fit.dispersion = levels.dispersion;
    fit.deletion_level = levels.deletion_level;
    fit.gc_curve = levels.gc_curve;
    // The states are adapted only when the user fixed nothing tied to them. A given p_mat or
    // weights was checked against the earlier number of states and would no longer fit if that
    // number changed.
    if (model.states_for_data && settings.multipliers.empty() && settings.p_mat.empty() &&
        settings.weights.empty())
        fit.K = model.states_for_data(fit.K, levels, in.chrom, in.sample, in.control);
    plan.c0_estimated = !settings.c0;
    plan.merge_weak_segments = settings.merge_weak_segments;
    plan.purity_estimated = levels.purity_estimated;
    plan.solutions = levels.solutions;
    plan.warnings = levels.warnings;

    plan.unit = coordinate_unit(in.chrom.size(), in.chrom.data(), in.start.data(), in.end.data(),
                                threads);
    // NaN marks alpha and beta as unset for a model without a depth prior; a value given in the
    // settings still replaces it below.
    if (model.start_depth_prior)
        model.start_depth_prior(in.control.size(), in.control.data(), fit.alpha, fit.beta);
    else
        fit.alpha = fit.beta = std::nan("");
    // Must come after the states are final, since their number sets the size of p_mat and weights.
    StartTransitions start = start_transitions(static_cast<int>(fit.K.size()));
    fit.r = start.r;
    fit.p_mat = std::move(start.p_mat);
    fit.weights = std::move(start.weights);
    // Given values go in last, over the starting ones, each on its own: a user may set r and keep
    // the derived p_mat.
    if (settings.alpha) fit.alpha = *settings.alpha;
    if (settings.beta) fit.beta = *settings.beta;
    if (settings.r) fit.r = *settings.r;
    if (!settings.p_mat.empty()) fit.p_mat = settings.p_mat;
    if (!settings.weights.empty()) fit.weights = settings.weights;

    // Needs plan.unit for the positions and plan.sex for the shifts, so it cannot move further up.
    build_jobs(table, in, plan, threads);
    return plan;
}

}  // namespace copyhmm
