// The specified model's fit of one job: one call of the library's whole fit.
#include <stdexcept>
#include <vector>

#include "copyhmm.h"
#include "entry/cnv_hmm.h"
#include "entry/limits.h"
#include "models/gamma_poisson/contract.h"

namespace copyhmm {

// The chain starts in the normal state at the first window with certainty and that window's
// counts never enter the fit, so the first window's decoded state says nothing about its data;
// it takes the state of the window after it, the state the data of its neighbourhood support (a
// lone first window is treated as the outliers elsewhere are: not a segment of its own).
ChromosomeFit fit_specified_job(const FitSettings &s, const ChromosomeJob &job,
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

}  // namespace copyhmm
