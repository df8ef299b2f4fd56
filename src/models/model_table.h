// The rules that differ between the models: their default states and their genome-wide levels
// (c0, purity, dispersion).
#ifndef COPYHMM_MODELS_MODEL_TABLE_H
#define COPYHMM_MODELS_MODEL_TABLE_H

#include <optional>
#include <vector>

#include "pipeline/pipeline.h"

namespace copyhmm {

std::vector<double> default_multipliers(Model model);

struct GenomeLevels {
    double c0 = 0, purity = 1, dispersion = 0, deletion_level = 0;
    bool purity_estimated = false;
};

// Over the informative windows of the whole genome; a given c0 or purity is used as it is.
// c0 is NaN when it cannot be estimated.
GenomeLevels estimate_levels(Model model, std::vector<int> &sample, std::vector<int> &control,
                             std::vector<double> K, std::optional<double> c0,
                             std::optional<double> purity);

}  // namespace copyhmm

#endif
