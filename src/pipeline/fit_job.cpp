// fit_job: one chromosome's fit under the model of its settings.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "copyhmm.h"
#include "entry/cnv_hmm.h"
#include "entry/limits.h"
#include "pipeline/pipeline.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

namespace {

// One call of the library's whole fit. Its chain starts in the normal state at the first
// window with certainty and that window's counts never enter the fit, so the first window's
// decoded state says nothing about its data; it takes the state of the window after it, the
// state the data of its neighbourhood support (a lone first window is treated as the outliers
// elsewhere are: not a segment of its own).
ChromosomeFit fit_specified(const FitSettings &s, const ChromosomeJob &job,
                            const std::string &trace_path, int threads) {
    int S = static_cast<int>(s.K.size());
    int n = static_cast<int>(job.sample.size());
    std::vector<int> sample(job.sample.begin(), job.sample.end());
    std::vector<int> control(job.control.begin(), job.control.end());
    std::vector<double> pos = job.pos, K = s.K, p_mat = s.p_mat, weights = s.weights;
    double alpha = s.alpha, beta = s.beta, c0 = s.c0, r = s.r;
    std::vector<char> path(trace_path.begin(), trace_path.end());
    path.push_back('\0');
    char *log_file = path.data();
    ChromosomeFit fit;
    fit.state.assign(job.sample.size(), -1);
    copyhmm::whole_call(&S, &n, &alpha, &beta, sample.data(), control.data(), pos.data(), K.data(),
                     &c0, fit.state.data(), &r, p_mat.data(), weights.data(), &fit.n_iter,
                     &fit.alpha_beta_diff, &fit.alpha, &fit.beta, &fit.r, &log_file, threads,
                     EndNote::left_out);
    if (fit.n_iter <= 0) throw std::runtime_error("the library refused the fit");
    fit.at_cap = fit.n_iter >= copyhmm::kScheduleCap;
    if (n >= 2) fit.state[0] = fit.state[1];
    return fit;
}

// The ratio model's fit; its trace, when one is asked for, appended to trace_path.
ChromosomeFit fit_ratio(const FitSettings &s, const ChromosomeJob &job,
                        const std::string &trace_path, int threads) {
    std::FILE *trace = nullptr;
    if (trace_path != "/dev/null") {
        trace = std::fopen(trace_path.c_str(), "a");
        if (!trace)
            throw std::runtime_error("cannot open trace log '" + trace_path +
                                     "': " + std::strerror(errno));
    }
    RatioLevels levels{s.c0, s.purity, s.dispersion, false, false};
    levels.deletion_level = s.deletion_level;
    RatioChromosomeFit r = fit_ratio_chromosome(
        static_cast<int>(job.sample.size()), job.sample.data(), job.control.data(),
        job.pos.data(), s.K, levels, s.r, s.p_mat, s.weights, trace, threads);
    if (trace && std::fclose(trace) != 0)
        throw std::runtime_error("cannot write trace log '" + trace_path + "'");
    ChromosomeFit fit;
    fit.state = std::move(r.state);
    fit.n_iter = r.n_iter;
    fit.at_cap = r.at_cap;
    fit.r = r.r;
    fit.dispersion = r.dispersion;
    fit.alpha = fit.beta = fit.alpha_beta_diff = std::nan("");
    return fit;
}

}  // namespace

ChromosomeFit fit_job(const FitSettings &fit, const ChromosomeJob &job,
                      const std::string &trace_path, int threads) {
    if (job.sample.empty()) throw std::runtime_error("the job holds no windows");
    if (threads < 1 || threads > kMaxFitThreads)
        throw SettingsError("threads", "must be an integer from 1 to " + std::to_string(kMaxFitThreads));
    if (fit.model == Model::specified) return fit_specified(fit, job, trace_path, threads);
    return fit_ratio(fit, job, trace_path, threads);
}

}  // namespace copyhmm
