#include "models/model_table.h"

#include <cmath>

#include "copyhmm_segment.h"
#include "models/c0_peak.h"
#include "models/ratio/ratio_model.h"
#include "models/specified/defaults.h"

namespace copyhmm {

const char *model_name(Model model) { return model == Model::ratio ? "ratio" : "specified"; }

std::optional<Model> model_named(const std::string &name) {
    if (name == "ratio") return Model::ratio;
    if (name == "specified") return Model::specified;
    return std::nullopt;
}

std::vector<double> default_multipliers(Model model) {
    if (model == Model::ratio) return ratio_model_multipliers();
    return specified_multipliers(COPYHMM_DEFAULT_STATES);
}

GenomeLevels estimate_levels(Model model, std::vector<int> &sample, std::vector<int> &control,
                             std::vector<double> K, std::optional<double> c0,
                             std::optional<double> purity) {
    GenomeLevels levels;
    if (model == Model::ratio) {
        const RatioLevels r =
            estimate_ratio_levels(sample.size(), sample.data(), control.data(), K, c0, purity);
        levels.c0 = r.c0;
        levels.purity = r.purity;
        levels.dispersion = r.dispersion;
        levels.deletion_level = r.deletion_level;
        levels.purity_estimated = r.purity_estimated;
        return levels;
    }
    levels.purity = purity.value_or(1.0);
    if (c0) {
        levels.c0 = *c0;
    } else {
        levels.c0 = estimate_c0_states(sample.size(), sample.data(), control.data(), K);
    }
    return levels;
}

}  // namespace copyhmm
