// The sample-to-control scale c0 from the tallest peak of the per-window log ratios.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "models/c0_peak.h"

#include "copyhmm_segment.h"
#include "core/owned.h"
#include "core/parallel_sort.h"
#include "models/median.h"

namespace copyhmm {

namespace {

bool both_positive(int sample, int control) { return sample > 0 && control > 0; }

double log_ratio(int sample, int control) { return std::log(double(sample) / double(control)); }

}  // namespace

double estimate_c0_peak(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                        int threads) {
    const double h = COPYHMM_C0_HALF_WIDTH;
    // The windows on blocks: each block's count of windows with both counts positive, then
    // their log ratios in window order, each block's from its place.
    const int blocks = n < kMinBlock || threads < 2
                           ? 1
                           : static_cast<int>(std::min<std::size_t>(4 * threads, n / kMinBlock));
    const auto block_first = [&](int b) { return n * static_cast<std::size_t>(b) / blocks; };
    std::vector<int> before(static_cast<std::size_t>(blocks) + 1, 0);
    parallel_for(blocks, threads, [&](int b) {
        int k = 0;
        for (std::size_t i = block_first(b); i < block_first(b + 1); ++i)
            k += both_positive(sample[i], control[i]);
        before[static_cast<std::size_t>(b) + 1] = k;
    });
    for (int b = 0; b < blocks; ++b) before[b + 1] += before[b];
    const int m = before[blocks];
    if (m == 0) return std::nan("");
    // in_order keeps them in window order for the sums below; x is sorted.
    std::vector<double> in_order(static_cast<std::size_t>(m));
    const Owned<double *, free_dvector> values(dvector(m));
    double *x = values;
    parallel_for(blocks, threads, [&](int b) {
        std::size_t j = static_cast<std::size_t>(before[b]);
        for (std::size_t i = block_first(b); i < block_first(b + 1); ++i)
            if (both_positive(sample[i], control[i])) {
                x[j] = in_order[j] = log_ratio(sample[i], control[i]);
                ++j;
            }
    });
    // Logarithms of positive ratios: never -0, so the sorted values are the same in any order.
    parallel_sort(x, static_cast<std::size_t>(m), threads);
    // The interval [x[lo], x[lo] + 2h] holding the most values; the lowest such on ties. hi
    // is the last value within 2h of x[lo]; it never falls as lo rises, so each block of lo
    // finds its first hi by bisection and goes on from there, and the blocks' best intervals
    // are compared in block order.
    const auto last_within = [&](int lo) {
        int a = lo, b = m - 1;  // x[a] is within 2h of x[lo]
        while (a < b) {
            const int mid = a + (b - a + 1) / 2;
            if (x[mid] - x[lo] <= 2.0 * h)
                a = mid;
            else
                b = mid - 1;
        }
        return a;
    };
    const int scans = m < kMinBlock || threads < 2 ? 1 : blocks;
    std::vector<std::pair<int, int>> block_best(static_cast<std::size_t>(scans));
    parallel_for(scans, threads, [&](int b) {
        const int first = static_cast<int>(static_cast<std::int64_t>(m) * b / scans);
        const int last = static_cast<int>(static_cast<std::int64_t>(m) * (b + 1) / scans);
        int best_lo = first, best_hi = first;
        for (int lo = first, hi = last_within(first); lo < last; ++lo) {
            if (hi < lo) hi = lo;
            while (hi + 1 < m && x[hi + 1] - x[lo] <= 2.0 * h) ++hi;
            if (hi - lo > best_hi - best_lo) {
                best_lo = lo;
                best_hi = hi;
            }
        }
        block_best[static_cast<std::size_t>(b)] = {best_lo, best_hi};
    });
    int best_lo = 0, best_hi = 0;
    for (int b = 0; b < scans; ++b) {
        const auto [lo, hi] = block_best[static_cast<std::size_t>(b)];
        if (hi - lo > best_hi - best_lo) {
            best_lo = lo;
            best_hi = hi;
        }
    }
    const double centre = sorted_median(x + best_lo, best_hi - best_lo + 1);
    // The counts of the windows within h of the centre, summed as whole numbers on blocks;
    // below 2^53 each partial sum in double is exact, so the sum is the one the windows give
    // in order.
    std::vector<std::int64_t> block_sum(2 * static_cast<std::size_t>(blocks), 0);
    parallel_for(blocks, threads, [&](int b) {
        std::int64_t s = 0, c = 0;
        std::size_t j = static_cast<std::size_t>(before[b]);
        for (std::size_t i = block_first(b); i < block_first(b + 1); ++i) {
            if (!both_positive(sample[i], control[i])) continue;
            if (std::fabs(in_order[j++] - centre) > h) continue;
            s += sample[i];
            c += control[i];
        }
        block_sum[2 * static_cast<std::size_t>(b)] = s;
        block_sum[2 * static_cast<std::size_t>(b) + 1] = c;
    });
    std::int64_t s_total = 0, c_total = 0;
    for (int b = 0; b < blocks; ++b) {
        s_total += block_sum[2 * static_cast<std::size_t>(b)];
        c_total += block_sum[2 * static_cast<std::size_t>(b) + 1];
    }
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    double sample_sum = 0.0, control_sum = 0.0;
    if (s_total <= kExact && c_total <= kExact) {
        sample_sum = static_cast<double>(s_total);
        control_sum = static_cast<double>(c_total);
    } else {
        for (std::size_t i = 0, j = 0; i < n; ++i) {
            if (!both_positive(sample[i], control[i])) continue;
            if (std::fabs(in_order[j++] - centre) > h) continue;
            sample_sum += sample[i];
            control_sum += control[i];
        }
    }
    return sample_sum / control_sum;
}

}  // namespace copyhmm
