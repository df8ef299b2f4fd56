// The median of many values found over threads: each thread counts its block's values by the
// leading bits of their order-preserving keys, the counts show which bucket holds each middle
// value, and only that bucket's values are selected among. The middle values are the same
// values a serial selection finds, so the median is too.
#ifndef COPYHMM_CORE_PARALLEL_SELECT_H
#define COPYHMM_CORE_PARALLEL_SELECT_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/parallel_for.h"

namespace copyhmm {

// Fewer values than this are selected among on the caller's thread alone.
constexpr std::size_t kMinSelectBlock = std::size_t(1) << 16;

namespace select_detail {

constexpr int kBucketBits = 16;
constexpr std::size_t kBuckets = std::size_t(1) << kBucketBits;

// A key whose unsigned order is the order of the values (-0 just below 0).
inline std::uint64_t key(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
}

inline std::size_t bucket(double v) { return static_cast<std::size_t>(key(v) >> (64 - kBucketBits)); }

inline std::size_t block_first(std::size_t n, int blocks, int b) {
    return n * static_cast<std::size_t>(b) / static_cast<std::size_t>(blocks);
}

// The value std::nth_element puts at place rank of v.
inline double nth_value(std::vector<double> &v, std::size_t rank) {
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(rank);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// Each block's count of values per bucket; false when a NaN is among the values.
inline bool count_buckets(const double *x, std::size_t n, int blocks, int threads,
                          std::vector<std::vector<std::uint32_t>> &counts) {
    counts.assign(static_cast<std::size_t>(blocks), {});
    std::vector<char> has_nan(static_cast<std::size_t>(blocks), 0);
    parallel_for(blocks, threads, [&](int b) {
        std::vector<std::uint32_t> &c = counts[static_cast<std::size_t>(b)];
        c.assign(kBuckets, 0);
        bool nan = false;
        for (std::size_t i = block_first(n, blocks, b); i < block_first(n, blocks, b + 1); ++i) {
            nan = nan || std::isnan(x[i]);
            ++c[bucket(x[i])];
        }
        has_nan[static_cast<std::size_t>(b)] = nan;
    });
    for (char nan : has_nan)
        if (nan) return false;
    return true;
}

// The values whose bucket is one of the two given (which may be the same), in block order.
inline std::vector<std::vector<double>> bucket_values(const double *x, std::size_t n, int blocks,
                                                      int threads, std::size_t one,
                                                      std::size_t other) {
    std::vector<std::vector<double>> found(static_cast<std::size_t>(blocks));
    parallel_for(blocks, threads, [&](int b) {
        std::vector<double> &f = found[static_cast<std::size_t>(b)];
        for (std::size_t i = block_first(n, blocks, b); i < block_first(n, blocks, b + 1); ++i) {
            const std::size_t k = bucket(x[i]);
            if (k == one || k == other) f.push_back(x[i]);
        }
    });
    return found;
}

}  // namespace select_detail

// The median of x[0 .. n - 1] (the middle value, or the mean of the two middle ones) as
// selected_median gives it, on up to threads threads; x is left as it was. NaN when n is 0.
// Values that compare equal with other bits (0 and -0) may give the other one of them as a
// middle value; with a NaN among the values the serial selection is taken.
inline double parallel_median(const double *x, std::size_t n, int threads) {
    using namespace select_detail;
    if (n == 0) return std::nan("");
    const int blocks = threads < 2 ? 1 : static_cast<int>(std::min<std::size_t>(threads, n / kMinSelectBlock));
    const auto serial = [&]() {
        std::vector<double> v(x, x + n);
        const auto middle = v.begin() + static_cast<std::ptrdiff_t>(n / 2);
        std::nth_element(v.begin(), middle, v.end());
        if (n % 2 == 1) return *middle;
        return (*std::max_element(v.begin(), middle) + *middle) / 2.0;
    };
    if (blocks < 2) return serial();
    std::vector<std::vector<std::uint32_t>> counts;
    if (!count_buckets(x, n, blocks, threads, counts)) return serial();
    // The ranks of the middle values, and the bucket of each: the first whose running count
    // passes the rank.
    const std::size_t high_rank = n / 2, low_rank = n % 2 == 1 ? high_rank : high_rank - 1;
    std::size_t low_bucket = kBuckets, high_bucket = kBuckets, below_low = 0, below_high = 0, seen = 0;
    for (std::size_t k = 0; k < kBuckets && high_bucket == kBuckets; ++k) {
        std::size_t in = 0;
        for (const std::vector<std::uint32_t> &c : counts) in += c[k];
        if (low_bucket == kBuckets && seen + in > low_rank) {
            low_bucket = k;
            below_low = seen;
        }
        if (seen + in > high_rank) {
            high_bucket = k;
            below_high = seen;
        }
        seen += in;
    }
    // The values of the one or two buckets, in block order.
    std::vector<double> low, high;
    for (const std::vector<double> &f : bucket_values(x, n, blocks, threads, low_bucket, high_bucket))
        for (double v : f) (bucket(v) == low_bucket ? low : high).push_back(v);
    if (low_bucket == high_bucket) {
        const double upper = nth_value(low, high_rank - below_low);
        if (n % 2 == 1) return upper;
        // The lower middle value is the largest of those before the upper one's place.
        const auto at = low.begin() + static_cast<std::ptrdiff_t>(high_rank - below_low);
        return (*std::max_element(low.begin(), at) + upper) / 2.0;
    }
    return (nth_value(low, low_rank - below_low) + nth_value(high, high_rank - below_high)) / 2.0;
}

// The value of rank `rank` (from 0) among x[0 .. n - 1], the one std::nth_element puts at that
// place, on up to threads threads; x is left as it was. The same caveats as parallel_median:
// 0 and -0 may give the other one, and with a NaN among the values the serial selection is
// taken.
inline double parallel_kth(const double *x, std::size_t n, std::size_t rank, int threads) {
    using namespace select_detail;
    const int blocks = threads < 2 ? 1 : static_cast<int>(std::min<std::size_t>(threads, n / kMinSelectBlock));
    const auto serial = [&]() {
        std::vector<double> v(x, x + n);
        return nth_value(v, rank);
    };
    if (blocks < 2) return serial();
    std::vector<std::vector<std::uint32_t>> counts;
    if (!count_buckets(x, n, blocks, threads, counts)) return serial();
    // The bucket holding the rank: the first whose running count passes it.
    std::size_t at_bucket = kBuckets, below = 0, seen = 0;
    for (std::size_t k = 0; k < kBuckets && at_bucket == kBuckets; ++k) {
        std::size_t in = 0;
        for (const std::vector<std::uint32_t> &c : counts) in += c[k];
        if (seen + in > rank) {
            at_bucket = k;
            below = seen;
        }
        seen += in;
    }
    std::vector<double> in_bucket;
    for (const std::vector<double> &f : bucket_values(x, n, blocks, threads, at_bucket, at_bucket))
        in_bucket.insert(in_bucket.end(), f.begin(), f.end());
    return nth_value(in_bucket, rank - below);
}

}  // namespace copyhmm

#endif
