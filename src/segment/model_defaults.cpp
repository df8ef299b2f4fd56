/*
 * Converts models to and from their names, and gets default multipliers and genome-wide levels
 * through the library's C interface.
 */
#include "segment/model_defaults.h"

#include <cmath>
#include <stdexcept>

#include "copyhmm_segment.h"

namespace copyhmm {

const char *model_name(Model model) { return model == Model::ratio ? "ratio" : "specified"; }

// The match is exact and case-sensitive; other names give nullopt.
std::optional<Model> model_named(const std::string &name) {
    if (name == "ratio") return Model::ratio;
    if (name == "specified") return Model::specified;
    return std::nullopt;
}

std::vector<double> default_multipliers(Model model) {
    if (model == Model::ratio) throw std::logic_error("ratio model not built yet");
    int S = COPYHMM_DEFAULT_STATES;
    std::vector<double> K(S);
    copyhmm_default_multipliers(&S, K.data());
    return K;
}

GenomeLevels estimate_levels(Model model, std::vector<int> &sample, std::vector<int> &control,
                             std::vector<double> K, std::optional<double> c0,
                             std::optional<double> purity) {
    if (model == Model::ratio) throw std::logic_error("ratio model not built yet");
    GenomeLevels levels;
    // Purity is not estimated here: without a given value it is 1.0.
    levels.purity = purity.value_or(1.0);
    // A given c0 is used unchanged and the counts are not read.
    if (c0) {
        levels.c0 = *c0;
    } else {
        // n comes from sample alone, so control must be at least as long.
        int n = static_cast<int>(sample.size()), S = static_cast<int>(K.size());
        copyhmm_estimate_c0_states(&n, sample.data(), control.data(), &S, K.data(), &levels.c0);
    }
    return levels;
}

}  // namespace copyhmm
