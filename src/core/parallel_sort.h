// A sort of many values spread over threads.
#ifndef COPYHMM_CORE_PARALLEL_SORT_H
#define COPYHMM_CORE_PARALLEL_SORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/parallel_for.h"

namespace copyhmm {

// Blocks shorter than this are not sorted apart.
constexpr std::size_t kMinSortBlock = std::size_t(1) << 15;
// Pieces of a merge shorter than this are not merged apart.
constexpr std::size_t kMinMergePiece = std::size_t(1) << 14;

// The i such that the first k values std::merge takes from a[0 .. na - 1] and b[0 .. nb - 1]
// are a[0 .. i - 1] and b[0 .. k - i - 1]: a value of a goes first unless b's is less.
template <class T>
std::size_t merge_split(const T *a, std::size_t na, const T *b, std::size_t nb, std::size_t k) {
    std::size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;
        if (!(b[k - i - 1] < a[i]))
            lo = i + 1;
        else
            hi = i;
    }
    return lo;
}

// std::merge of a and b into out, on up to threads threads: the output cut into pieces, each
// piece's share of a and b found by merge_split, so each piece holds what std::merge puts
// there.
template <class T>
void parallel_merge(const T *a, std::size_t na, const T *b, std::size_t nb, T *out, int threads) {
    const std::size_t n = na + nb;
    const int pieces = static_cast<int>(std::max<std::size_t>(
        1, std::min<std::size_t>(2 * static_cast<std::size_t>(std::max(threads, 1)), n / kMinMergePiece)));
    if (pieces < 2 || threads < 2) {
        std::merge(a, a + na, b, b + nb, out);
        return;
    }
    parallel_for(pieces, threads, [&](int p) {
        const std::size_t k0 = n * static_cast<std::size_t>(p) / pieces;
        const std::size_t k1 = n * static_cast<std::size_t>(p + 1) / pieces;
        const std::size_t i0 = merge_split(a, na, b, nb, k0), i1 = merge_split(a, na, b, nb, k1);
        std::merge(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), out + k0);
    });
}

// x[0 .. n - 1] in ascending order on up to threads threads: blocks sorted apart, then merged
// in pairs, each merge cut into pieces. Values that compare equal come out side by side, as
// from std::sort; they may come out in another order among themselves, which tells only for
// values that compare equal with other bits (0 and -0).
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
        // The merges side by side, each on its share of the threads.
        const int each = std::max(1, threads / pairs);
        parallel_for(pairs, threads, [&](int p) {
            const int lo = 2 * p * width, mid = std::min(lo + width, blocks),
                      hi = std::min(lo + 2 * width, blocks);
            parallel_merge(from + bound[lo], bound[mid] - bound[lo], from + bound[mid],
                           bound[hi] - bound[mid], to + bound[lo], each);
        });
        std::swap(from, to);
    }
    if (from == x) return;
    if (n > static_cast<std::size_t>(INT32_MAX)) {
        std::copy(from, from + n, x);
        return;
    }
    for_blocks(static_cast<int>(n), threads, [&](int first, int last) { std::copy(from + first, from + last, x + first); });
}

}  // namespace copyhmm

#endif
