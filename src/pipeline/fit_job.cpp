// fit_job: one chromosome's fit by the model of its settings.
#include <stdexcept>
#include <string>

#include "models/model_table.h"
#include "pipeline/pipeline.h"

namespace copyhmm {

ChromosomeFit fit_job(const FitSettings &fit, const ChromosomeJob &job,
                      const std::string &trace_path, int threads) {
    if (job.sample.empty()) throw std::runtime_error("the job holds no windows");
    if (threads < 1 || threads > kMaxFitThreads)
        throw SettingsError("threads", "must be an integer from 1 to " + std::to_string(kMaxFitThreads));
    return model_contract(fit.model).fit_job(fit, job, trace_path, threads);
}

}  // namespace copyhmm
