// The distinct (sample, control) pairs of a set of windows, with multiplicities and the indices
// of their values, so that the ratio model's terms are computed once per distinct value; with
// bins of shifted shares, pairs and values are distinct within their bin.
#include <cmath>
#include <cstdlib>

#include "core/distinct.h"
#include "core/math_ops.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

namespace {

// A window's pair within its bin, ordered by bin, then sample, then control count.
struct PairKey {
    std::uint64_t bin, counts;
};

bool operator!=(const PairKey &a, const PairKey &b) { return a.bin != b.bin || a.counts != b.counts; }

int compare_keys(const void *a, const void *b) {
    const PairKey &x = *static_cast<const PairKey *>(a), &y = *static_cast<const PairKey *>(b);
    if (x.bin != y.bin) return (x.bin > y.bin) - (x.bin < y.bin);
    return (x.counts > y.counts) - (x.counts < y.counts);
}

PairKey key(std::int32_t s, std::int32_t c, int bin) {
    return {static_cast<std::uint64_t>(bin),
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) << 32) |
                static_cast<std::uint32_t>(c)};
}

std::size_t find_key(const std::vector<PairKey> &keys, const PairKey &k) {
    std::size_t lo = 0, hi = keys.size() - 1;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare_keys(&keys[mid], &k) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The sorted distinct (bin, value) pairs of v, each value's bin and value, and the index of each
// element of v among them. Values are below 2^32.
template <typename T>
void distinct_values(const std::vector<T> &v, const std::vector<int> &bin, std::vector<T> &values,
                     std::vector<int> &value_bin, std::vector<int> &index) {
    std::vector<std::uint64_t> keys(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        keys[i] = (static_cast<std::uint64_t>(bin[i]) << 32) | static_cast<std::uint64_t>(v[i]);
    std::vector<std::uint64_t> distinct = keys;
    distinct.resize(static_cast<std::size_t>(
        copyhmm::sort_distinct(distinct.data(), static_cast<std::int64_t>(distinct.size()))));
    values.resize(distinct.size());
    value_bin.resize(distinct.size());
    for (std::size_t j = 0; j < distinct.size(); ++j) {
        values[j] = static_cast<T>(distinct[j] & 0xffffffffu);
        value_bin[j] = static_cast<int>(distinct[j] >> 32);
    }
    index.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        index[i] = static_cast<int>(copyhmm::index_of(
            distinct.data(), static_cast<std::int64_t>(distinct.size()), keys[i]));
}

}  // namespace

RatioPairs ratio_pairs(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                       const int *window_bin, const std::vector<double> &bin_shift) {
    RatioPairs p;
    p.bin_shift = window_bin ? bin_shift : std::vector<double>{0.0};
    const auto bin_of = [window_bin](std::size_t i) { return window_bin ? window_bin[i] : 0; };
    std::vector<PairKey> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = key(sample[i], control[i], bin_of(i));
    if (n > 0) std::qsort(keys.data(), n, sizeof(PairKey), compare_keys);
    std::vector<PairKey> distinct;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || keys[i] != keys[i - 1]) {
            distinct.push_back(keys[i]);
            p.s.push_back(static_cast<std::int32_t>(keys[i].counts >> 32));
            p.c.push_back(static_cast<std::int32_t>(keys[i].counts & 0xffffffffu));
            p.bin.push_back(static_cast<int>(keys[i].bin));
            p.count.push_back(0.0);
        }
        p.count.back() += 1.0;
    }
    p.of_window.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        p.of_window[i] = static_cast<int>(find_key(distinct, key(sample[i], control[i], bin_of(i))));
    std::vector<std::int64_t> total(p.s.size());
    for (std::size_t i = 0; i < p.s.size(); ++i) total[i] = p.s[i] + static_cast<std::int64_t>(p.c[i]);
    distinct_values(p.s, p.bin, p.s_values, p.s_bin, p.s_index);
    distinct_values(p.c, p.bin, p.c_values, p.c_bin, p.c_index);
    distinct_values(total, p.bin, p.n_values, p.n_bin, p.n_index);
    p.log_choose.resize(p.s.size());
    for (std::size_t i = 0; i < p.s.size(); ++i)
        p.log_choose[i] = (copyhmm::log_gamma(static_cast<double>(total[i]) + 1.0) - copyhmm::log_gamma(p.s[i] + 1.0)) -
                          copyhmm::log_gamma(p.c[i] + 1.0);
    return p;
}

}  // namespace copyhmm
