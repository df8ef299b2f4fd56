// The ratio model's checks of its settings and its genome-wide levels in the pipeline's record.
#include "models/ratio/contract.h"

#include <cstdio>

#include "models/ratio/gc_bias.h"
#include "models/ratio/mixture.h"

namespace copyhmm {

void check_ratio_states(const std::vector<double> &K) {
    if (K[1] != 1.0)
        throw SettingsError("states", "the second state is the normal one and its multiplier "
                                      "must be 1");
}

void check_ratio_settings(const Settings &s) {
    if (s.purity && *s.purity < RATIO_LOWEST_PURITY) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "must be at least %g, the lowest purity whose copy numbers the ratio model "
                      "tells apart, not %g", RATIO_LOWEST_PURITY, *s.purity);
        throw SettingsError("purity", text);
    }
    if (s.alpha || s.beta)
        throw SettingsError(s.alpha ? "alpha" : "beta",
                            "is a parameter of the specified model; the ratio model has none");
}

GenomeLevels estimate_ratio_genome_levels(const std::vector<int> &sample,
                                          const std::vector<int> &control,
                                          const WindowCovariates &covariates,
                                          const std::vector<double> &K, std::optional<double> c0,
                                          std::optional<double> purity) {
    GenomeLevels levels;
    levels.gc_curve = fit_ratio_gc_curve(sample, control, covariates);
    std::vector<int> s, c;
    if (!levels.gc_curve.empty()) gc_corrected_counts(sample, control, covariates, levels.gc_curve, s, c);
    const std::vector<int> &s_used = levels.gc_curve.empty() ? sample : s;
    const std::vector<int> &c_used = levels.gc_curve.empty() ? control : c;
    const RatioLevels r =
        estimate_ratio_levels(s_used.size(), s_used.data(), c_used.data(), K, c0, purity);
    levels.c0 = r.c0;
    levels.purity = r.purity;
    levels.dispersion = r.dispersion;
    levels.deletion_level = r.deletion_level;
    levels.purity_estimated = r.purity_estimated;
    return levels;
}

}  // namespace copyhmm
