// A sort of many values spread over threads.
#ifndef COPYHMM_CORE_PARALLEL_SORT_H
#define COPYHMM_CORE_PARALLEL_SORT_H

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/parallel_for.h"

namespace copyhmm {

// Blocks shorter than this are not sorted apart.
constexpr std::size_t kMinSortBlock = std::size_t(1) << 15;

// x[0 .. n - 1] in ascending order on up to threads threads: blocks sorted apart, then merged
// in pairs. Values that compare equal come out side by side, as from std::sort; they may come
// out in another order among themselves, which tells only for values that compare equal with
// other bits (0 and -0).
template <class T>
void parallel_sort(T *x, std::size_t n, int threads) {
    const std::size_t most = n / kMinSortBlock;
    const int blocks = threads < 2 ? 1 : static_cast<int>(std::min<std::size_t>(threads, most));
    if (blocks < 2) {
        std::sort(x, x + n);
        return;
    }
    std::vector<std::size_t> bound(static_cast<std::size_t>(blocks) + 1);
    for (int b = 0; b <= blocks; ++b) bound[b] = n * static_cast<std::size_t>(b) / blocks;
    parallel_for(blocks, threads, [&](int b) { std::sort(x + bound[b], x + bound[b + 1]); });
    std::vector<T> buffer(n);
    T *from = x, *to = buffer.data();
    for (int width = 1; width < blocks; width *= 2) {
        const int pairs = (blocks + 2 * width - 1) / (2 * width);
        parallel_for(pairs, threads, [&](int p) {
            const int lo = 2 * p * width, mid = std::min(lo + width, blocks),
                      hi = std::min(lo + 2 * width, blocks);
            std::merge(from + bound[lo], from + bound[mid], from + bound[mid], from + bound[hi],
                       to + bound[lo]);
        });
        std::swap(from, to);
    }
    if (from != x) std::copy(from, from + n, x);
}

}  // namespace copyhmm

#endif
