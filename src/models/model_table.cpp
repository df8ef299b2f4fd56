#include "models/model_table.h"

#include "models/ratio/amplified_states.h"
#include "models/ratio/contract.h"
#include "models/ratio/subclonal_states.h"
#include "models/ratio/weak_segments.h"
#include "models/gamma_poisson/contract.h"
#include "models/gamma_poisson/defaults.h"

namespace copyhmm {

namespace {

// The specified model has no covariates: its level estimate takes the counts alone.
GenomeLevels specified_levels(const std::vector<int> &sample, const std::vector<int> &control,
                              const WindowCovariates &, const std::vector<double> &K,
                              std::optional<double> c0, std::optional<double> purity,
                              std::optional<double>, int) {
    return estimate_specified_levels(sample, control, K, c0, purity);
}

// id, name, default states, checks of states and settings, genome levels, fit of a job,
// start of the depth prior, purity, states for the data, revision of the states, high states,
// posteriors of revised states, subclonal states.
constexpr ModelContract kModels[] = {
    {Model::ratio, "ratio", ratio_model_multipliers, check_ratio_states, check_ratio_settings,
     estimate_ratio_genome_levels, fit_ratio_job, nullptr, true, ratio_states_for_data,
     merge_weak_segments, ratio_amplified_multipliers, ratio_job_posteriors,
     ratio_subclonal_multipliers},
    {Model::specified, "specified", specified_default_states, check_specified_states,
     check_specified_settings, specified_levels, fit_specified_job, start_emission,
     false, nullptr, nullptr, nullptr},
};

}  // namespace

const ModelContract &model_contract(Model model) {
    for (const ModelContract &m : kModels)
        if (m.id == model) return m;
    throw std::logic_error("a model without a row in the table of models");
}

const char *model_name(Model model) { return model_contract(model).name; }

std::optional<Model> model_named(const std::string &name) {
    for (const ModelContract &m : kModels)
        if (name == m.name) return m.id;
    return std::nullopt;
}

std::string model_names(const std::string &quote) {
    const std::size_t n = sizeof kModels / sizeof kModels[0];
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) text += i + 1 == n ? " or " : ", ";
        text += quote + kModels[i].name + quote;
    }
    return text;
}

}  // namespace copyhmm
