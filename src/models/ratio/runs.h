// Runs of consecutive windows, the data of the ratio model's genome-wide fit. Segments span far
// more windows than a run, so a run's windows mostly share one level, and at low depth or high
// dispersion the runs' sums separate levels that single windows cannot.
#ifndef COPYHMM_MODELS_RATIO_RUNS_H
#define COPYHMM_MODELS_RATIO_RUNS_H

#include <cstdint>
#include <vector>

#include "models/ratio/ratio_model.h"

namespace copyhmm {

// Median of v (its value of rank size / 2; v may be reordered); v must not be empty. On up to
// threads threads; the same value whatever it is.
double median_of(std::vector<double> &v, int threads = 1);

// The windows' dispersion, robustly from neighbouring pairs: their log-odds difference has
// variance counting + 2 v, and 0.4549 is the median of a squared standard normal. 0 for fewer
// than two windows. On up to threads threads; the same value whatever it is.
double neighbour_dispersion(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c,
                            int threads = 1);

// Windows per run: enough that a typical run's log-odds vary by at most a variance of 0.002
// (counting, 4 / N for a share near one half, and the windows' dispersion v / size together),
// at most 50. On up to threads threads; the same size whatever it is.
std::size_t run_size(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c, double v,
                     int threads = 1);

struct Runs {
    std::vector<std::int32_t> s, c;
    double dispersion = RATIO_DISPERSION_MIN;  // of a run's log-odds, beyond counting
};

// Sums of consecutive runs of `size` windows (the last run may be shorter). A run across a
// change of level has a share between the two, which a finer ladder of levels would explain:
// runs whose quarters differ are left out. A run's chi-square of its quarters' counts about its
// own share (3 degrees of freedom), divided by the median over the runs over the median of
// chi-square(3), so that overdispersed data keep their runs, must stay within its 0.999
// quantile. window_v is the windows' dispersion (for runs of one window).
// On up to threads threads; the same runs whatever it is.
Runs runs(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c, std::size_t size,
          double window_v, int threads = 1);

// The interior runs: those that agree with the runs before and after them, which agree with each
// other too (each log-odds difference, squared, within chi-square(1) at 0.95 of its variance,
// counting and twice the runs' dispersion); the first and last runs are kept. A run that spans
// a change of level, or holds an event shorter than itself, differs from a neighbour or has
// neighbours that differ; at high dispersion the quarters of the run alone cannot show it.
// On up to threads threads; the same runs whatever it is.
Runs interior_runs(const Runs &r, int threads = 1);

// The distinct pairs of every stride-th run, on up to threads threads.
RatioPairs pairs_of(const Runs &r, std::size_t stride, int threads = 1);

}  // namespace copyhmm

#endif
