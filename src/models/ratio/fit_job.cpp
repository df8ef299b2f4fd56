// The ratio model's fit of one job: fit_ratio_chromosome on the job's windows, its trace, when
// one is asked for, appended to the job's trace path.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "models/gc_curve.h"
#include "models/ratio/contract.h"

namespace copyhmm {

namespace {

// Each window's log-odds shift of its share under the settings' GC curve (NaN: masked); none
// without a curve or gc values.
std::vector<double> job_shift(const FitSettings &s, const ChromosomeJob &job) {
    std::vector<double> shift;
    if (!s.gc_curve.empty() && !job.gc.empty())
        for (std::size_t i = 0; i < job.sample.size(); ++i)
            shift.push_back(gc_window_shift(s.gc_curve, job.gc, job.mappability, i));
    return shift;
}

}  // namespace

void ratio_job_posteriors(const FitSettings &s, const ChromosomeJob &job, ChromosomeFit &fit,
                          int threads) {
    RatioLevels levels{s.c0, s.purity, fit.dispersion, false, false};
    levels.deletion_level = s.deletion_level;
    const std::vector<double> shift = job_shift(s, job);
    fit.posterior = ratio_state_posteriors(
        static_cast<int>(job.sample.size()), job.sample.data(), job.control.data(),
        job.pos.data(), s.K, levels, fit.r, fit.p_mat, fit.state.data(), threads,
        shift.empty() ? nullptr : shift.data());
}

ChromosomeFit fit_ratio_job(const FitSettings &s, const ChromosomeJob &job,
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
    const std::vector<double> shift = job_shift(s, job);
    RatioChromosomeFit r = fit_ratio_chromosome(
        static_cast<int>(job.sample.size()), job.sample.data(), job.control.data(),
        job.pos.data(), s.K, levels, s.r, s.p_mat, s.weights, trace, threads,
        shift.empty() ? nullptr : shift.data());
    if (trace && std::fclose(trace) != 0)
        throw std::runtime_error("cannot write trace log '" + trace_path + "'");
    ChromosomeFit fit;
    fit.state = std::move(r.state);
    fit.posterior = std::move(r.posterior);
    fit.p_mat = std::move(r.p_mat);
    fit.n_iter = r.n_iter;
    fit.at_cap = r.at_cap;
    fit.r = r.r;
    fit.dispersion = r.dispersion;
    fit.alpha = fit.beta = fit.alpha_beta_diff = std::nan("");
    return fit;
}

}  // namespace copyhmm
