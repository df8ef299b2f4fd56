/*
 * Reads each library's sex from window counts and turns the pair of sexes into what every
 * chromosome should show in the sample against the control. Control enters at
 * read_sex_chromosomes, which takes medians per library and chromosome kind, makes a reading of
 * each library from them, then derives one expectation per chromosome. The control is passed on as
 * a whole reading rather than a bare sex, because its depths can mark it as a mixed pool and
 * change the chrX ratio. No state is kept between calls.
 */
#include "models/sex_chromosomes.h"

#include <algorithm>
#include <cmath>

#include "core/parallel_for.h"
#include "models/median.h"

namespace copyhmm {

namespace {

// The median count of the windows of one kind; NaN with fewer than `least` of them.
double median_count(const std::vector<ChromosomeKind> &kinds, const std::vector<int> &chrom,
                    const std::vector<int> &counts, ChromosomeKind kind, std::size_t least) {
    std::vector<double> v;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (kinds[static_cast<std::size_t>(chrom[i])] == kind) v.push_back(counts[i]);
    if (v.empty() || v.size() < least) return std::nan("");
    return selected_median(v);
}

// A library's reading from its median counts on the autosomes, chrX and chrY.
SexReading read_library(const double (&median)[3], std::optional<Sex> given) {
    SexReading r;
    const double autosomes = median[0], x = median[1], y = median[2];
    // A zero or NaN autosomal median gives no scale, so both depths become NaN and an inferred sex
    // comes out unknown.
    const bool scale = std::isfinite(autosomes) && autosomes > 0.0;
    r.x_depth = scale ? x / autosomes : std::nan("");
    r.y_depth = scale ? y / autosomes : std::nan("");
    r.inferred = !given;
    // A given sex overrides the inference, but the measured depths stay in the reading beside it.
    r.sex = given ? *given : sex_from_depths(r.x_depth, r.y_depth);
    return r;
}

}  // namespace

ChromosomeKind chromosome_kind(const std::string &name) {
    if (name == "chrX" || name == "X") return ChromosomeKind::x;
    if (name == "chrY" || name == "Y") return ChromosomeKind::y;
    return ChromosomeKind::autosome;
}

const char *sex_name(Sex sex) {
    switch (sex) {
    case Sex::female: return "female";
    case Sex::male: return "male";
    default: return "unknown";
    }
}

bool sex_setting(const std::string &text, std::optional<Sex> &sex) {
    if (text == "female") sex = Sex::female;
    else if (text == "male") sex = Sex::male;
    else if (text == "auto") sex.reset();
    else return false;
    return true;
}

// A NaN chrY depth does not block a female reading, while a NaN chrX depth settles on unknown at
// once. Depths of 0.97 and 0.30 give unknown; 0.50 gives male whatever chrY shows.
Sex sex_from_depths(double x_depth, double y_depth) {
    if (!std::isfinite(x_depth)) return Sex::unknown;
    if (x_depth < kMaleXDepth) return Sex::male;
    if (std::isfinite(y_depth) && y_depth >= kFemaleYDepthMost) return Sex::unknown;
    return Sex::female;
}

int expected_copies(Sex sex, ChromosomeKind kind) {
    if (kind == ChromosomeKind::autosome) return 2;
    if (sex == Sex::unknown) return -1;
    if (kind == ChromosomeKind::x) return sex == Sex::female ? 2 : 1;
    return sex == Sex::female ? 0 : 1;
}

ChromosomeExpectation chromosome_expectation(ChromosomeKind kind, Sex sample, Sex control) {
    ChromosomeExpectation e;
    e.kind = kind;
    const int in_sample = expected_copies(sample, kind), in_control = expected_copies(control, kind);
    // With either sex unknown the defaults stand: shift 1, two copies per ratio, fitted.
    if (kind == ChromosomeKind::autosome || in_sample < 0 || in_control < 0) return e;
    // Returning here also keeps a control of zero copies out of the division below.
    if (in_sample == 0 || in_control == 0) {
        e.fitted = false;
        e.normal_copies = in_sample;
        return e;
    }
    // A male sample against a female control has chrX shift 1 / 2 = 0.5 and one copy per unit of
    // ratio.
    e.ratio_shift = static_cast<double>(in_sample) / in_control;
    e.copies_per_ratio = in_sample;
    e.normal_copies = in_sample;
    return e;
}

bool mixed_pool(const SexReading &r) {
    // Inferred females reach here with chrY below 0.25 or NaN, and NaN fails the comparison.
    return r.inferred && r.sex == Sex::female && r.y_depth >= kMixedYDepthLeast;
}

double x_copies(const SexReading &r) {
    if (mixed_pool(r)) return std::min(2.0, std::max(1.0, 2.0 * r.x_depth));
    return expected_copies(r.sex, ChromosomeKind::x);
}

ChromosomeExpectation chromosome_expectation(ChromosomeKind kind, Sex sample,
                                             const SexReading &control) {
    // For a male sample and a pool with chrX depth 0.85, the shift becomes 1 / 1.7, about 0.59,
    // instead of 0.5.
    ChromosomeExpectation e = chromosome_expectation(kind, sample, control.sex);
    // A mixed pool's chrX: the sample's normal copies against the copies the pool's depth shows.
    if (kind == ChromosomeKind::x && mixed_pool(control) && expected_copies(sample, kind) > 0)
        e.ratio_shift = e.normal_copies / x_copies(control);
    return e;
}

SexChromosomes read_sex_chromosomes(const std::vector<ChromosomeKind> &kinds,
                                    const std::vector<int> &chrom, const std::vector<int> &sample,
                                    const std::vector<int> &control, std::optional<Sex> sample_sex,
                                    std::optional<Sex> control_sex, int threads) {
    SexChromosomes s;
    s.present = std::any_of(kinds.begin(), kinds.end(),
                            [](ChromosomeKind k) { return k != ChromosomeKind::autosome; });
    if (!s.present) return s;
    // Both libraries' medians on the autosomes, chrX and chrY, side by side.
    const std::vector<int> *counts[2] = {&sample, &control};
    const ChromosomeKind kind[3] = {ChromosomeKind::autosome, ChromosomeKind::x, ChromosomeKind::y};
    const std::size_t least[3] = {kSexWindowsLeast, kSexWindowsLeast, 1};
    double median[2][3];
    // Each task writes its own cell, so no locking is needed: k = 4 is the control (4 / 3 = 1) on
    // chrX (4 % 3 = 1).
    parallel_for(6, threads, [&](int k) {
        median[k / 3][k % 3] = median_count(kinds, chrom, *counts[k / 3], kind[k % 3], least[k % 3]);
    });
    s.sample = read_library(median[0], sample_sex);
    s.control = read_library(median[1], control_sex);
    for (ChromosomeKind kind : kinds)
        s.chromosomes.push_back(chromosome_expectation(kind, s.sample.sex, s.control));
    return s;
}

}  // namespace copyhmm
