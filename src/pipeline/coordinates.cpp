#include "pipeline/coordinates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "copyhmm_segment.h"
#include "core/owned.h"
#include "core/parallel_sort.h"
#include "models/median.h"

namespace copyhmm {

namespace {

bool exact_whole(double v) { return std::fabs(v) <= 9007199254740992.0 && v == std::trunc(v); }

// The distance from window a's midpoint to window b's. Whole coordinates are summed in 64 bits,
// so that near 2^53, where a midpoint is not a double, the distance is still exact; it equals
// the difference of the midpoints wherever those are exact.
double midpoint_distance(const double *start, const double *end, std::size_t a, std::size_t b) {
    if (exact_whole(start[a]) && exact_whole(end[a]) && exact_whole(start[b]) &&
        exact_whole(end[b])) {
        const std::int64_t twice = (static_cast<std::int64_t>(start[b]) +
                                    static_cast<std::int64_t>(end[b])) -
                                   (static_cast<std::int64_t>(start[a]) +
                                    static_cast<std::int64_t>(end[a]));
        return static_cast<double>(twice) / 2.0;
    }
    return (start[b] + end[b]) / 2.0 - (start[a] + end[a]) / 2.0;
}

}  // namespace

// The gaps on blocks of windows over threads: each block's positive gaps into a list of its
// own, the lists then joined in order and sorted.
double coordinate_unit(std::size_t n, const int *chrom, const double *start, const double *end,
                       int threads) {
    const Owned<double *, free_dvector> owner(dvector(static_cast<int>(n)));
    double *gaps = owner;
    const int blocks = threads < 2 ? 1
                                   : static_cast<int>(std::max<std::size_t>(
                                         1, std::min<std::size_t>(4 * threads, n / kMinBlock)));
    std::vector<std::vector<double>> found(static_cast<std::size_t>(blocks));
    parallel_for(blocks, threads, [&](int b) {
        const std::size_t from = std::max<std::size_t>(1, n * static_cast<std::size_t>(b) / blocks),
                          to = n * static_cast<std::size_t>(b + 1) / blocks;
        for (std::size_t i = from; i < to; ++i) {
            if (chrom[i] != chrom[i - 1]) continue;
            const double gap = midpoint_distance(start, end, i - 1, i);
            if (gap > 0.0) found[static_cast<std::size_t>(b)].push_back(gap);
        }
    });
    int m = 0;
    for (const std::vector<double> &f : found) {
        std::copy(f.begin(), f.end(), gaps + m);
        m += static_cast<int>(f.size());
    }
    if (m == 0) return 1.0;
    // Positive gaps: no -0 among them, so the sorted values are the same in any order.
    parallel_sort(gaps, static_cast<std::size_t>(m), threads);
    return sorted_median(gaps, m) * COPYHMM_UNIT_GAPS;
}

void window_positions(std::size_t n, const double *start, const double *end, double unit,
                      double *pos, int threads) {
    for_blocks(static_cast<int>(n), threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
            pos[i] = midpoint_distance(start, end, 0, i) / unit;
    });
}

}  // namespace copyhmm
