// fit_job: one chromosome's fit by the model of its settings, c0 shifted on a sex chromosome;
// job_posteriors: the posteriors of its states after the revision, likewise.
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
    const ModelContract &model = model_contract(fit.model);
    if (job.ratio_shift == 1.0) return model.fit_job(fit, job, trace_path, threads);
    FitSettings shifted = fit;
    shifted.c0 *= job.ratio_shift;
    return model.fit_job(shifted, job, trace_path, threads);
}

void job_posteriors(const FitSettings &settings, const ChromosomeJob &job, ChromosomeFit &fit,
                    int threads) {
    const ModelContract &model = model_contract(settings.model);
    if (!model.state_posteriors || job.sample.empty()) return;
    if (job.ratio_shift == 1.0) return model.state_posteriors(settings, job, fit, threads);
    FitSettings shifted = settings;
    shifted.c0 *= job.ratio_shift;
    model.state_posteriors(shifted, job, fit, threads);
}

}  // namespace copyhmm
