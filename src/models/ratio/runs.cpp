// Runs of consecutive windows for the genome-wide fit of the ratio model (see
// models/ratio/runs.h).
#include "models/ratio/runs.h"

#include <algorithm>
#include <cmath>

#include "core/parallel_for.h"
#include "core/parallel_select.h"

namespace copyhmm {

namespace {

constexpr double kRunVariance = 0.002;
constexpr std::size_t kMaxRun = 50;
constexpr double kChiSquare3Median = 2.366;
constexpr double kSplitChiSquare = 16.27;  // chi-square(3) at 0.999
constexpr double kSquaredNormalMedian = 0.4549;
constexpr double kNeighbourChiSquare = 3.841;  // chi-square(1) at 0.95

// Half a count is added to each side so that a zero count still gives a finite value: s = 0, c =
// 10 gives ln(0.5 / 10.5), about -3.04.
double log_odds(double s, double c) { return std::log((s + 0.5) / (c + 0.5)); }
// Approximate variance of log_odds from counting alone; with s = c = N / 2 it is about 4 / N, the
// form run_size uses.
double counting(double s, double c) { return 1.0 / (s + 0.5) + 1.0 / (c + 0.5); }

// The dispersion of one of two parts from their log-odds differences and counting variances;
// the two medians side by side on up to threads threads.
double dispersion_of_parts(std::vector<double> &d2, std::vector<double> &var, int threads = 1) {
    if (d2.empty()) return 0.0;
    double median[2];
    // Long lists are each selected among over the threads; short ones side by side.
    if (d2.size() >= 2 * kMinSelectBlock && threads > 2) {
        median[0] = median_of(d2, threads);
        median[1] = median_of(var, threads);
    } else {
        parallel_for(2, threads, [&](int k) { median[k] = median_of(k == 0 ? d2 : var); });
    }
    return std::max(0.0, (median[0] / kSquaredNormalMedian - median[1]) / 2.0);
}

// Whether runs i and j have log-odds within kNeighbourChiSquare of their difference's variance
// (counting and the runs' dispersion).
bool agree(const Runs &r, std::size_t i, std::size_t j) {
    const double d = log_odds(r.s[i], r.c[i]) - log_odds(r.s[j], r.c[j]);
    return d * d <= kNeighbourChiSquare * (counting(r.s[i], r.c[i]) + counting(r.s[j], r.c[j]) + 2.0 * r.dispersion);
}

}  // namespace

double median_of(std::vector<double> &v, int threads) {
    if (threads > 1 && v.size() >= 2 * kMinSelectBlock)
        return parallel_kth(v.data(), v.size(), v.size() / 2, threads);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double neighbour_dispersion(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c,
                            int threads) {
    // Pair j holds windows 2 j and 2 j + 1.
    const std::size_t pairs = s.size() / 2;
    std::vector<double> d2(pairs), var(pairs);
    for_blocks(static_cast<int>(pairs), threads, [&](int first, int last) {
        for (std::size_t j = static_cast<std::size_t>(first); j < static_cast<std::size_t>(last); ++j) {
            const std::size_t i = 2 * j;
            const double d = log_odds(s[i], c[i]) - log_odds(s[i + 1], c[i + 1]);
            d2[j] = d * d;
            var[j] = counting(s[i], c[i]) + counting(s[i + 1], c[i + 1]);
        }
    });
    return dispersion_of_parts(d2, var, threads);
}

std::size_t run_size(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c, double v,
                     int threads) {
    std::vector<double> totals(s.size());
    for_blocks(static_cast<int>(s.size()), threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
            totals[i] = s[i] + static_cast<double>(c[i]);
    });
    const double median = totals.empty() ? 1.0 : std::max(1.0, median_of(totals, threads));
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil((4.0 / median + v) / kRunVariance)), 1, kMaxRun);
}

namespace {

// The elements i of 0 .. n - 1 that keep(i) holds, in order: each block's count, then its
// elements from its place. put(i, j) stores element i at place j; returns how many are kept.
template <class Keep, class Put>
std::size_t kept_in_order(std::size_t n, int threads, Keep keep, Put put) {
    const int blocks = threads < 2 ? 1 : static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(4 * static_cast<std::size_t>(threads), n / kMinBlock)));
    const auto block_first = [&](int b) { return n * static_cast<std::size_t>(b) / blocks; };
    std::vector<std::size_t> before(static_cast<std::size_t>(blocks) + 1, 0);
    std::vector<std::uint8_t> held(n);
    parallel_for(blocks, threads, [&](int b) {
        std::size_t k = 0;
        for (std::size_t i = block_first(b); i < block_first(b + 1); ++i) k += held[i] = keep(i);
        before[static_cast<std::size_t>(b) + 1] = k;
    });
    for (int b = 0; b < blocks; ++b) before[b + 1] += before[b];
    parallel_for(blocks, threads, [&](int b) {
        std::size_t j = before[b];
        for (std::size_t i = block_first(b); i < block_first(b + 1); ++i)
            if (held[i]) put(i, j++);
    });
    return before[blocks];
}

}  // namespace

Runs runs(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c, std::size_t size,
          double window_v, int threads) {
    // Each run's sums and tests on its own, on blocks of runs; the lists in run order.
    const std::size_t n_runs = (s.size() + size - 1) / size;
    Runs all, kept;
    all.s.resize(n_runs);
    all.c.resize(n_runs);
    std::vector<double> chi(n_runs), d2(n_runs), var(n_runs);
    const auto clip = [](std::int64_t x) { return static_cast<std::int32_t>(std::min<std::int64_t>(x, INT32_MAX / 2)); };
    for_blocks(static_cast<int>(n_runs), threads, [&](int first_run, int last_run) {
        for (std::size_t run = static_cast<std::size_t>(first_run); run < static_cast<std::size_t>(last_run); ++run) {
            const std::size_t from = run * size;
            const std::size_t to = std::min(s.size(), from + size), len = to - from;
            std::int64_t q[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t part = (i - from) * 4 / len;
                q[part][0] += s[i];
                q[part][1] += c[i];
            }
            const std::int64_t ss = q[0][0] + q[1][0] + q[2][0] + q[3][0], cc = q[0][1] + q[1][1] + q[2][1] + q[3][1];
            all.s[run] = clip(ss);
            all.c[run] = clip(cc);
            const double p = (ss + 0.5) / (ss + cc + 1.0);
            double x2 = 0.0;
            for (const auto &part : q) {
                const double n = static_cast<double>(part[0] + part[1]);
                if (n > 0) x2 += (part[0] - n * p) * (part[0] - n * p) / (n * p * (1.0 - p));
            }
            chi[run] = x2;
            if (len > 1) {
                const double a = static_cast<double>(q[0][0] + q[1][0]), b = static_cast<double>(q[0][1] + q[1][1]);
                const double e = static_cast<double>(q[2][0] + q[3][0]), f = static_cast<double>(q[2][1] + q[3][1]);
                const double d = log_odds(a, b) - log_odds(e, f);
                d2[run] = d * d;
                var[run] = counting(a, b) + counting(e, f);
            }
        }
    });
    // Only the last run may be one window long; it has no halves.
    if (n_runs > 0 && s.size() - (n_runs - 1) * size < 2) {
        d2.pop_back();
        var.pop_back();
    }
    // A run's log-odds vary by half of what one of its halves' do.
    const double v = size == 1 ? window_v : dispersion_of_parts(d2, var, threads) / 2.0;
    all.dispersion = kept.dispersion = std::clamp(v, RATIO_DISPERSION_MIN, RATIO_DISPERSION_MAX);
    if (size < 4) return all;
    std::vector<double> sorted = chi;
    const double scale = std::max(1.0, median_of(sorted, threads) / kChiSquare3Median);
    kept.s.resize(n_runs);
    kept.c.resize(n_runs);
    const std::size_t m = kept_in_order(
        n_runs, threads, [&](std::size_t i) { return chi[i] / scale <= kSplitChiSquare; },
        [&](std::size_t i, std::size_t j) {
            kept.s[j] = all.s[i];
            kept.c[j] = all.c[i];
        });
    kept.s.resize(m);
    kept.c.resize(m);
    return kept;
}

Runs interior_runs(const Runs &r, int threads) {
    Runs out;
    out.dispersion = r.dispersion;
    const std::size_t n = r.s.size();
    const auto keep = [&](std::size_t i) {
        return !(i > 0 && i + 1 < n && !(agree(r, i - 1, i + 1) && agree(r, i - 1, i) && agree(r, i, i + 1)));
    };
    out.s.resize(n);
    out.c.resize(n);
    const std::size_t m = kept_in_order(n, threads, keep, [&](std::size_t i, std::size_t j) {
        out.s[j] = r.s[i];
        out.c[j] = r.c[i];
    });
    out.s.resize(m);
    out.c.resize(m);
    return out;
}

RatioPairs pairs_of(const Runs &r, std::size_t stride, int threads) {
    std::vector<std::int32_t> s, c;
    for (std::size_t i = 0; i < r.s.size(); i += stride) {
        s.push_back(r.s[i]);
        c.push_back(r.c[i]);
    }
    return ratio_pairs(s.size(), s.data(), c.data(), nullptr, {}, threads);
}

}  // namespace copyhmm
