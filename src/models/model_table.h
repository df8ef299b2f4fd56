// The table of models: one row per model (models/model.h), the only place that lists them.
#ifndef COPYHMM_MODELS_MODEL_TABLE_H
#define COPYHMM_MODELS_MODEL_TABLE_H

#include <optional>
#include <string>

#include "models/model.h"

namespace copyhmm {

// The row of a model.
const ModelContract &model_contract(Model model);

// "ratio" or "specified".
const char *model_name(Model model);
// The model of that name, or none.
std::optional<Model> model_named(const std::string &name);

// The models' names in table order, each between quote marks, the last joined by " or ":
// "\"ratio\" or \"specified\"" for quote "\"".
std::string model_names(const std::string &quote);

}  // namespace copyhmm

#endif
