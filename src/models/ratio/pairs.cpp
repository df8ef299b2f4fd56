// The distinct (sample, control) pairs of a set of windows, with multiplicities and the indices
// of their values, so that the ratio model's terms are computed once per distinct value.
#include <cstdlib>

#include "core/distinct.h"
#include "core/math_ops.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

namespace {

std::uint64_t key(std::int32_t s, std::int32_t c) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) << 32) |
           static_cast<std::uint32_t>(c);
}

// The sorted distinct values of v, and the index of each element of v among them.
template <typename T>
void distinct_values(const std::vector<T> &v, std::vector<T> &values, std::vector<int> &index) {
    values = v;
    values.resize(static_cast<std::size_t>(copyhmm::sort_distinct(values.data(), static_cast<std::int64_t>(values.size()))));
    index.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        index[i] = static_cast<int>(copyhmm::index_of(values.data(), static_cast<std::int64_t>(values.size()), v[i]));
}

}  // namespace

RatioPairs ratio_pairs(std::size_t n, const std::int32_t *sample, const std::int32_t *control) {
    RatioPairs p;
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = key(sample[i], control[i]);
    if (n > 0) std::qsort(keys.data(), n, sizeof(std::uint64_t), copyhmm::compare_ascending<std::uint64_t>);
    std::vector<std::uint64_t> distinct;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || keys[i] != keys[i - 1]) {
            distinct.push_back(keys[i]);
            p.s.push_back(static_cast<std::int32_t>(keys[i] >> 32));
            p.c.push_back(static_cast<std::int32_t>(keys[i] & 0xffffffffu));
            p.count.push_back(0.0);
        }
        p.count.back() += 1.0;
    }
    p.of_window.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        p.of_window[i] = static_cast<int>(copyhmm::index_of(distinct.data(), static_cast<std::int64_t>(distinct.size()),
                                                         key(sample[i], control[i])));
    std::vector<std::int64_t> total(p.s.size());
    for (std::size_t i = 0; i < p.s.size(); ++i) total[i] = p.s[i] + static_cast<std::int64_t>(p.c[i]);
    distinct_values(p.s, p.s_values, p.s_index);
    distinct_values(p.c, p.c_values, p.c_index);
    distinct_values(total, p.n_values, p.n_index);
    p.log_choose.resize(p.s.size());
    for (std::size_t i = 0; i < p.s.size(); ++i)
        p.log_choose[i] = (copyhmm::log_gamma(static_cast<double>(total[i]) + 1.0) - copyhmm::log_gamma(p.s[i] + 1.0)) -
                          copyhmm::log_gamma(p.c[i] + 1.0);
    return p;
}

}  // namespace copyhmm
