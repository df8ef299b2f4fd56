// The specified model's default states, its checks of its settings and its genome-wide levels:
// c0 only, the mixture estimate over its states; it has no purity and no dispersion.
#include "models/gamma_poisson/contract.h"

#include "copyhmm_segment.h"
#include "models/c0_peak.h"
#include "models/gamma_poisson/defaults.h"

namespace copyhmm {

std::vector<double> specified_default_states() {
    return specified_multipliers(COPYHMM_DEFAULT_STATES);
}

void check_specified_states(const std::vector<double> &K) {
    if (K[1] != 1.0)
        throw SettingsError("states", "the second state is the normal one, where the chain "
                                      "starts, and its multiplier must be 1");
}

void check_specified_settings(const Settings &s) {
    if (s.purity && *s.purity != 1.0)
        throw SettingsError("purity", "the specified model has no purity; use the ratio model");
    if (s.ploidy)
        throw SettingsError("ploidy", "the specified model reads no ploidy; use the ratio model");
}

GenomeLevels estimate_specified_levels(const std::vector<int> &sample,
                                       const std::vector<int> &control,
                                       const std::vector<double> &K, std::optional<double> c0,
                                       std::optional<double> purity) {
    GenomeLevels levels;
    levels.purity = purity.value_or(1.0);
    levels.c0 = c0 ? *c0 : estimate_c0_states(sample.size(), sample.data(), control.data(), K);
    return levels;
}

}  // namespace copyhmm
