// The ratio model's row of the table of models (models/model.h says what each part does).
#ifndef COPYHMM_MODELS_RATIO_CONTRACT_H
#define COPYHMM_MODELS_RATIO_CONTRACT_H

#include <optional>
#include <string>
#include <vector>

#include "models/model.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

void check_ratio_states(const std::vector<double> &K);
void check_ratio_settings(const Settings &settings);
GenomeLevels estimate_ratio_genome_levels(const std::vector<int> &sample,
                                          const std::vector<int> &control,
                                          const WindowCovariates &covariates,
                                          const std::vector<double> &K, std::optional<double> c0,
                                          std::optional<double> purity,
                                          std::optional<double> ploidy, int threads);
// ModelContract::state_posteriors: ratio_state_posteriors on the job's windows as
// fit_ratio_job took them, at the fit's r, dispersion and p_mat.
void ratio_job_posteriors(const FitSettings &settings, const ChromosomeJob &job,
                          ChromosomeFit &fit, int threads);
ChromosomeFit fit_ratio_job(const FitSettings &fit, const ChromosomeJob &job,
                            const std::string &trace_path, int threads);

}  // namespace copyhmm

#endif
