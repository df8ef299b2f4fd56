// The distinct (sample, control) pairs of a set of windows, with multiplicities and the indices
// of their values, so that the ratio model's terms are computed once per distinct value; with
// bins of shifted shares, pairs and values are distinct within their bin.
#include <algorithm>
#include <cmath>

#include "core/distinct.h"
#include "core/math_ops.h"
#include "core/parallel_for.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

namespace {

// A window's pair within its bin, ordered by bin, then sample, then control count.
struct PairKey {
    std::uint64_t bin, counts;
};

bool operator!=(const PairKey &a, const PairKey &b) { return a.bin != b.bin || a.counts != b.counts; }

bool key_less(const PairKey &x, const PairKey &y) {
    return x.bin != y.bin ? x.bin < y.bin : x.counts < y.counts;
}

PairKey key(std::int32_t s, std::int32_t c, int bin) {
    return {static_cast<std::uint64_t>(bin),
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) << 32) |
                static_cast<std::uint32_t>(c)};
}

// The distinct keys of a set of windows in the order they first appear, and each window's
// slot among them: open addressing on a table that doubles at half load.
class KeySlots {
public:
    // The slot of k, a new one when k is new.
    int slot(const PairKey &k) {
        if (2 * (keys_.size() + 1) > table_.size()) grow();
        std::size_t h = hash(k) & (table_.size() - 1);
        for (;; h = (h + 1) & (table_.size() - 1)) {
            const int at = table_[h];
            if (at < 0) break;
            if (!(keys_[static_cast<std::size_t>(at)] != k)) return at;
        }
        table_[h] = static_cast<int>(keys_.size());
        keys_.push_back(k);
        return table_[h];
    }
    const std::vector<PairKey> &keys() const { return keys_; }

private:
    static std::size_t hash(const PairKey &k) {
        std::uint64_t x = k.counts ^ (k.bin * 0x9e3779b97f4a7c15ull);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return static_cast<std::size_t>(x);
    }
    void grow() {
        table_.assign(table_.empty() ? 1024 : 2 * table_.size(), -1);
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            std::size_t h = hash(keys_[i]) & (table_.size() - 1);
            while (table_[h] >= 0) h = (h + 1) & (table_.size() - 1);
            table_[h] = static_cast<int>(i);
        }
    }
    std::vector<int> table_;
    std::vector<PairKey> keys_;
};

// The sorted distinct (bin, value) pairs of v, each value's bin and value, and the index of each
// element of v among them. Values are below 2^32.
template <typename T>
void distinct_values(const std::vector<T> &v, const std::vector<int> &bin, std::vector<T> &values,
                     std::vector<int> &value_bin, std::vector<int> &index) {
    std::vector<std::uint64_t> keys(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        keys[i] = (static_cast<std::uint64_t>(bin[i]) << 32) | static_cast<std::uint64_t>(v[i]);
    // Equal keys are the same integer, so the sort's order is the one order; std::sort on
    // pointers to them, as the gap table's parallel_sort takes it.
    std::vector<std::uint64_t> distinct = keys;
    std::uint64_t *first = distinct.data(), *last = first + distinct.size();
    std::sort(first, last);
    std::size_t kept = 0;
    for (const std::uint64_t *k = first; k != last; ++k)
        if (kept == 0 || *k != distinct[kept - 1]) distinct[kept++] = *k;
    distinct.resize(kept);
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
                       const int *window_bin, const std::vector<double> &bin_shift, int threads) {
    RatioPairs p;
    p.bin_shift = window_bin ? bin_shift : std::vector<double>{0.0};
    const auto bin_of = [window_bin](std::size_t i) { return window_bin ? window_bin[i] : 0; };
    // The distinct keys found once each, then sorted; a window's pair is its key's place
    // among them. On several threads each block of windows finds its own keys, whose slots are
    // then taken in block order (the keys' first appearances in window order, as on one
    // thread), and counts its own windows per key.
    const int blocks = threads < 2 ? 1
                                   : static_cast<int>(std::min<std::size_t>(
                                         4 * static_cast<std::size_t>(threads), n / kMinBlock));
    KeySlots slots;
    std::vector<int> slot_of(n);
    std::vector<double> slot_count;
    if (blocks < 2) {
        for (std::size_t i = 0; i < n; ++i) slot_of[i] = slots.slot(key(sample[i], control[i], bin_of(i)));
    } else {
        const auto block_first = [&](int b) { return n * static_cast<std::size_t>(b) / blocks; };
        std::vector<KeySlots> own(static_cast<std::size_t>(blocks));
        std::vector<std::vector<int>> own_count(static_cast<std::size_t>(blocks));
        parallel_for(blocks, threads, [&](int b) {
            for (std::size_t i = block_first(b); i < block_first(b + 1); ++i) {
                const int s = own[b].slot(key(sample[i], control[i], bin_of(i)));
                if (static_cast<std::size_t>(s) == own_count[b].size()) own_count[b].push_back(0);
                ++own_count[b][static_cast<std::size_t>(s)];
                slot_of[i] = s;
            }
        });
        std::vector<std::vector<int>> global(static_cast<std::size_t>(blocks));
        for (int b = 0; b < blocks; ++b)
            for (const PairKey &k : own[b].keys()) global[b].push_back(slots.slot(k));
        slot_count.assign(slots.keys().size(), 0.0);
        for (int b = 0; b < blocks; ++b)
            for (std::size_t s = 0; s < global[b].size(); ++s)
                slot_count[static_cast<std::size_t>(global[b][s])] += own_count[b][s];
        parallel_for(blocks, threads, [&](int b) {
            for (std::size_t i = block_first(b); i < block_first(b + 1); ++i)
                slot_of[i] = global[b][static_cast<std::size_t>(slot_of[i])];
        });
    }
    struct Ranked {
        PairKey key;
        int slot;
    };
    std::vector<Ranked> ranked(slots.keys().size());
    for (std::size_t j = 0; j < ranked.size(); ++j) ranked[j] = {slots.keys()[j], static_cast<int>(j)};
    // The keys are distinct, so their order is the one sorted order whatever the sort.
    std::sort(ranked.begin(), ranked.end(),
              [](const Ranked &a, const Ranked &b) { return key_less(a.key, b.key); });
    std::vector<int> place(ranked.size());
    for (std::size_t j = 0; j < ranked.size(); ++j) {
        place[static_cast<std::size_t>(ranked[j].slot)] = static_cast<int>(j);
        p.s.push_back(static_cast<std::int32_t>(ranked[j].key.counts >> 32));
        p.c.push_back(static_cast<std::int32_t>(ranked[j].key.counts & 0xffffffffu));
        p.bin.push_back(static_cast<int>(ranked[j].key.bin));
    }
    p.count.assign(ranked.size(), 0.0);
    p.of_window.resize(n);
    if (blocks < 2) {
        for (std::size_t i = 0; i < n; ++i) {
            p.of_window[i] = place[static_cast<std::size_t>(slot_of[i])];
            p.count[static_cast<std::size_t>(p.of_window[i])] += 1.0;
        }
    } else {
        // Whole counts: their sums are exact in any order.
        for (std::size_t s = 0; s < place.size(); ++s)
            p.count[static_cast<std::size_t>(place[s])] = slot_count[s];
        for_blocks(static_cast<int>(n), threads, [&](int first, int last) {
            for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
                p.of_window[i] = place[static_cast<std::size_t>(slot_of[i])];
        });
    }
    std::vector<std::int64_t> total(p.s.size());
    for (std::size_t i = 0; i < p.s.size(); ++i) total[i] = p.s[i] + static_cast<std::int64_t>(p.c[i]);
    parallel_for(3, blocks < 2 ? 1 : threads, [&](int v) {
        if (v == 0) distinct_values(p.s, p.bin, p.s_values, p.s_bin, p.s_index);
        if (v == 1) distinct_values(p.c, p.bin, p.c_values, p.c_bin, p.c_index);
        if (v == 2) distinct_values(total, p.bin, p.n_values, p.n_bin, p.n_index);
    });
    p.log_choose.resize(p.s.size());
    for_blocks(static_cast<int>(p.s.size()), blocks < 2 ? 1 : threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
            p.log_choose[i] = (copyhmm::log_gamma(static_cast<double>(total[i]) + 1.0) - copyhmm::log_gamma(p.s[i] + 1.0)) -
                              copyhmm::log_gamma(p.c[i] + 1.0);
    });
    return p;
}

}  // namespace copyhmm
