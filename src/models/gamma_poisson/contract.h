// The specified model's row of the table of models (models/model.h says what each part does).
#ifndef COPYHMM_MODELS_GAMMA_POISSON_CONTRACT_H
#define COPYHMM_MODELS_GAMMA_POISSON_CONTRACT_H

#include <optional>
#include <string>
#include <vector>

#include "models/model.h"

namespace copyhmm {

std::vector<double> specified_default_states();
void check_specified_states(const std::vector<double> &K);
void check_specified_settings(const Settings &settings);
GenomeLevels estimate_specified_levels(const std::vector<int> &sample,
                                       const std::vector<int> &control,
                                       const std::vector<double> &K, std::optional<double> c0,
                                       std::optional<double> purity);
ChromosomeFit fit_specified_job(const FitSettings &fit, const ChromosomeJob &job,
                                const std::string &trace_path, int threads);

}  // namespace copyhmm

#endif
