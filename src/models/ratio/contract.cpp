// The ratio model's checks of its settings and its genome-wide levels in the pipeline's record.
#include "models/ratio/contract.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "models/ratio/gc_bias.h"
#include "models/ratio/mixture.h"

namespace copyhmm {

// Settings are refused by throwing a SettingsError that carries the setting's neutral name, so a
// caller can point at its own argument; a check that returns has accepted them. The level estimate
// runs in two stages: a GC curve is fitted from the raw counts, then c0, purity and the other
// levels are read from the counts corrected by it. Both stages' results leave in one GenomeLevels.
void check_ratio_states(const std::vector<double> &K) {
    // Position matters, not just the value: the c0 mixture starts half its weight on index 1 and
    // prefers fits where that state ends commonest.
    if (K[1] != 1.0)
        throw SettingsError("states", "the second state is the normal one and its multiplier "
                                      "must be 1");
}

void check_ratio_settings(const Settings &s) {
    // An unset purity passes, to be estimated later; a value equal to the bound is accepted.
    if (s.purity && *s.purity < RATIO_LOWEST_PURITY) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "must be at least %g, the lowest purity whose copy numbers the ratio model "
                      "tells apart, not %g", RATIO_LOWEST_PURITY, *s.purity);
        throw SettingsError("purity", text);
    }
    // Written as a negated acceptance so that NaN is refused along with infinities, zero and
    // negatives. The factor 2 turns a multiplier into copies, multiplier 1 being the normal two.
    if (s.ploidy && !(std::isfinite(*s.ploidy) && *s.ploidy > 0.0 && *s.ploidy <= 2.0 * RATIO_LADDER_TOP))
        throw SettingsError("ploidy", "must be a number above 0 and at most " +
                                          std::to_string(static_cast<int>(2.0 * RATIO_LADDER_TOP)) +
                                          ", the copy numbers the genome-wide reading holds");
    // When both are set, only alpha is reported.
    if (s.alpha || s.beta)
        throw SettingsError(s.alpha ? "alpha" : "beta",
                            "is a parameter of the specified model; the ratio model has none");
}

namespace {

// The level estimate over the windows as given, or, with a curve, over the unmasked windows'
// corrected counts.
RatioLevels levels_under(const std::vector<int> &sample, const std::vector<int> &control,
                         const WindowCovariates &covariates, const GcCurve &curve,
                         const std::vector<double> &K, std::optional<double> c0,
                         std::optional<double> purity, std::optional<double> ploidy,
                         int threads) {
    if (curve.empty())
        return estimate_ratio_levels(sample.size(), sample.data(), control.data(), K, c0, purity,
                                     ploidy, threads);
    // Masked windows are dropped, so s and c can be shorter than sample; the estimate must take
    // its length from s.
    std::vector<int> s, c;
    gc_corrected_counts(sample, control, covariates, curve, s, c);
    return estimate_ratio_levels(s.size(), s.data(), c.data(), K, c0, purity, ploidy, threads);
}

}  // namespace

GenomeLevels estimate_ratio_genome_levels(const std::vector<int> &sample,
                                          const std::vector<int> &control,
                                          const WindowCovariates &covariates,
                                          const std::vector<double> &K, std::optional<double> c0,
                                          std::optional<double> purity,
                                          std::optional<double> ploidy, int threads) {
    GenomeLevels levels;
    // Must precede levels_under, which chooses raw or corrected counts by whether this curve is
    // empty.
    levels.gc_curve = fit_ratio_gc_curve(sample, control, covariates);
    const RatioLevels r =
        levels_under(sample, control, covariates, levels.gc_curve, K, c0, purity, ploidy, threads);
    levels.c0 = r.c0;
    levels.purity = r.purity;
    levels.dispersion = r.dispersion;
    levels.deletion_level = r.deletion_level;
    levels.purity_estimated = r.purity_estimated;
    levels.subclonal = r.subclonal;
    levels.solutions = r.solutions;
    levels.warnings = r.warnings;
    return levels;
}

}  // namespace copyhmm
