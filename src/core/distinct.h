// Distinct values of an array of integers, sorted, and the place of a value among them; counts
// and places are 64-bit, as an array may hold two values per window (2 T leaves int). Sorting
// goes through the C library's qsort: std's sort would leave instantiations in the std
// namespace, which an unoptimised build exports from the shared library.
#ifndef COPYHMM_CORE_DISTINCT_H
#define COPYHMM_CORE_DISTINCT_H

#include <cstdint>
#include <cstdlib>

namespace copyhmm {

template <typename T>
int compare_ascending(const void *a, const void *b) {
    const T x = *static_cast<const T *>(a), y = *static_cast<const T *>(b);
    return (x > y) - (x < y);
}

// Sorts v[0..n-1] ascending and moves its distinct values to the front; returns their count.
template <typename T>
int64_t sort_distinct(T *v, int64_t n) {
    if (n <= 0) return 0;
    std::qsort(v, static_cast<std::size_t>(n), sizeof(T), compare_ascending<T>);
    int64_t kept = 1;
    for (int64_t i = 1; i < n; ++i)
        if (v[i] != v[kept - 1]) v[kept++] = v[i];
    return kept;
}

// The index of value among the sorted distinct values v[0..n-1], which hold it.
template <typename T>
int64_t index_of(const T *v, int64_t n, T value) {
    int64_t lo = 0, hi = n - 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (v[mid] < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace copyhmm

#endif
