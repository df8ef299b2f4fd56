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

// Without branches: the keys of a table's windows come in no order, so a comparison's branches
// would be guessed wrong half the time.
bool key_less(const PairKey &x, const PairKey &y) {
    return (x.bin < y.bin) | ((x.bin == y.bin) & (x.counts < y.counts));
}

bool operator<(const PairKey &x, const PairKey &y) { return key_less(x, y); }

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

// Windows windows[0 .. n - 1] (0 .. n - 1 without a list): their distinct keys, sorted,
// into keys, each one's windows counted into count; each such window's slot (its key's first
// appearance among them) into slot_of[w] for windows[w], and the slots' places among the sorted
// keys returned.
std::vector<int> sorted_slots(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                              const int *window_bin, const std::size_t *windows,
                              std::vector<PairKey> &keys, int *slot_of, std::vector<double> &count) {
    KeySlots slots;
    std::vector<double> slot_count;
    for (std::size_t w = 0; w < n; ++w) {
        const std::size_t i = windows ? windows[w] : w;
        const int s = slots.slot(key(sample[i], control[i], window_bin ? window_bin[i] : 0));
        if (static_cast<std::size_t>(s) == slot_count.size()) slot_count.push_back(0.0);
        slot_count[static_cast<std::size_t>(s)] += 1.0;
        slot_of[w] = s;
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
    keys.resize(ranked.size());
    count.resize(ranked.size());
    for (std::size_t j = 0; j < ranked.size(); ++j) {
        place[static_cast<std::size_t>(ranked[j].slot)] = static_cast<int>(j);
        keys[j] = ranked[j].key;
        count[j] = slot_count[static_cast<std::size_t>(ranked[j].slot)];
    }
    return place;
}

}  // namespace

RatioPairs ratio_pairs(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                       const int *window_bin, const std::vector<double> &bin_shift, int threads) {
    RatioPairs p;
    p.bin_shift = window_bin ? bin_shift : std::vector<double>{0.0};
    const auto bin_of = [window_bin](std::size_t i) { return window_bin ? window_bin[i] : 0; };
    // The distinct keys found once each, then sorted; a window's pair is its key's place
    // among them. On several threads the keys are split into ranges holding about as many
    // windows each (bounds read from a sample of the windows); each range's keys are found,
    // counted and sorted on a thread of its own, and the ranges laid end to end are the sorted
    // keys. The sorted keys are the one order, so the pairs are the same whatever the threads.
    const int parts = threads < 2 ? 1
                                  : static_cast<int>(std::min<std::size_t>(
                                        {2 * static_cast<std::size_t>(threads), n / kMinBlock, 255}));
    std::vector<PairKey> sorted;
    p.of_window.resize(n);
    if (parts < 2) {
        const std::vector<int> place = sorted_slots(n, sample, control, window_bin, nullptr, sorted,
                                                    p.of_window.data(), p.count);
        for (std::size_t i = 0; i < n; ++i) p.of_window[i] = place[static_cast<std::size_t>(p.of_window[i])];
    } else {
        // The bounds: every part-th quantile of a sorted sample of the keys.
        const std::size_t step = std::max<std::size_t>(1, n / (64 * static_cast<std::size_t>(parts)));
        std::vector<PairKey> drawn;
        for (std::size_t i = 0; i < n; i += step) drawn.push_back(key(sample[i], control[i], bin_of(i)));
        std::sort(drawn.begin(), drawn.end());
        std::vector<PairKey> bound;
        for (int q = 1; q < parts; ++q) {
            const PairKey &b = drawn[drawn.size() * static_cast<std::size_t>(q) / parts];
            if (bound.empty() || bound.back() < b) bound.push_back(b);
        }
        const int ranges = static_cast<int>(bound.size()) + 1;
        // Each range's windows in ascending order: each block's windows per range counted,
        // then placed after those of the blocks before it. Each block counts into its own
        // vector: threads writing into one cache line would stall each other.
        const int blocks = static_cast<int>(std::min<std::size_t>(4 * static_cast<std::size_t>(threads), n / kMinBlock));
        const auto block_first = [&](int b) { return n * static_cast<std::size_t>(b) / blocks; };
        std::vector<std::uint8_t> range_of(n);
        std::vector<std::vector<std::size_t>> in_block(static_cast<std::size_t>(blocks));
        parallel_for(blocks, threads, [&](int b) {
            std::vector<std::size_t> count(static_cast<std::size_t>(ranges), 0);
            for (std::size_t i = block_first(b); i < block_first(b + 1); ++i) {
                // The bounds at or below the key, counted rather than searched for.
                const PairKey k = key(sample[i], control[i], bin_of(i));
                unsigned r = 0;
                for (const PairKey &at : bound) r += static_cast<unsigned>(!key_less(k, at));
                range_of[i] = static_cast<std::uint8_t>(r);
                ++count[r];
            }
            in_block[b] = std::move(count);
        });
        // at[b][r]: the place of block b's first window among range r's.
        std::vector<std::vector<std::size_t>> at(static_cast<std::size_t>(blocks), std::vector<std::size_t>(static_cast<std::size_t>(ranges)));
        std::vector<std::vector<std::size_t>> windows(static_cast<std::size_t>(ranges));
        for (int r = 0; r < ranges; ++r) {
            std::size_t k = 0;
            for (int b = 0; b < blocks; ++b) {
                at[b][r] = k;
                k += in_block[b][r];
            }
            windows[r].resize(k);
        }
        parallel_for(blocks, threads, [&](int b) {
            std::vector<std::size_t> next = at[b];
            for (std::size_t i = block_first(b); i < block_first(b + 1); ++i) windows[range_of[i]][next[range_of[i]]++] = i;
        });
        std::vector<std::vector<PairKey>> keys(static_cast<std::size_t>(ranges));
        std::vector<std::vector<double>> counts(static_cast<std::size_t>(ranges));
        std::vector<std::vector<int>> place(static_cast<std::size_t>(ranges)), slot(static_cast<std::size_t>(ranges));
        parallel_for(ranges, threads, [&](int r) {
            slot[r].resize(windows[r].size());
            place[r] = sorted_slots(windows[r].size(), sample, control, window_bin, windows[r].data(), keys[r],
                                    slot[r].data(), counts[r]);
        });
        std::vector<std::size_t> before(static_cast<std::size_t>(ranges) + 1, 0);
        for (int r = 0; r < ranges; ++r) before[r + 1] = before[r] + keys[r].size();
        sorted.resize(before[ranges]);
        p.count.resize(before[ranges]);
        parallel_for(ranges, threads, [&](int r) {
            std::copy(keys[r].begin(), keys[r].end(), sorted.begin() + before[r]);
            std::copy(counts[r].begin(), counts[r].end(), p.count.begin() + before[r]);
        });
        parallel_for(blocks, threads, [&](int b) {
            std::vector<std::size_t> next = at[b];
            for (std::size_t i = block_first(b); i < block_first(b + 1); ++i) {
                const std::size_t r = range_of[i];
                p.of_window[i] = static_cast<int>(before[r]) + place[r][static_cast<std::size_t>(slot[r][next[r]++])];
            }
        });
    }
    p.s.resize(sorted.size());
    p.c.resize(sorted.size());
    p.bin.resize(sorted.size());
    for (std::size_t j = 0; j < sorted.size(); ++j) {
        p.s[j] = static_cast<std::int32_t>(sorted[j].counts >> 32);
        p.c[j] = static_cast<std::int32_t>(sorted[j].counts & 0xffffffffu);
        p.bin[j] = static_cast<int>(sorted[j].bin);
    }
    std::vector<std::int64_t> total(p.s.size());
    for (std::size_t i = 0; i < p.s.size(); ++i) total[i] = p.s[i] + static_cast<std::int64_t>(p.c[i]);
    parallel_for(3, parts < 2 ? 1 : threads, [&](int v) {
        if (v == 0) distinct_values(p.s, p.bin, p.s_values, p.s_bin, p.s_index);
        if (v == 1) distinct_values(p.c, p.bin, p.c_values, p.c_bin, p.c_index);
        if (v == 2) distinct_values(total, p.bin, p.n_values, p.n_bin, p.n_index);
    });
    p.log_choose.resize(p.s.size());
    for_blocks(static_cast<int>(p.s.size()), parts < 2 ? 1 : threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
            p.log_choose[i] = (copyhmm::log_gamma(static_cast<double>(total[i]) + 1.0) - copyhmm::log_gamma(p.s[i] + 1.0)) -
                              copyhmm::log_gamma(p.c[i] + 1.0);
    });
    return p;
}

}  // namespace copyhmm
