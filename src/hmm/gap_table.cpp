#include "hmm/gap_table.h"

#include <algorithm>
#include <vector>

#include "core/distinct.h"
#include "core/parallel_sort.h"

namespace copyhmm {

namespace {

// Copies the double's bits into an integer, so gaps match only when bit-identical.
uint64_t gap_bits(const double *pos_vec, int t) {
    const double d = pos_vec[t + 1] - pos_vec[t];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

}  // namespace

GapTable::GapTable(int n_obs, const double *pos_vec, int threads)
    : n_(n_obs > 1 ? n_obs - 1 : 0), bits_(n_), n_distinct_(0), index_(n_) {
    if (threads < 2) {
        for (int t = 0; t < n_; ++t) bits_[t] = gap_bits(pos_vec, t);
        // At most n_ distinct gaps, and n_ is an int.
        n_distinct_ = static_cast<int>(sort_distinct(bits_.data(), n_));
    } else {
        // The same distinct gaps: each block's gaps with every run of equal gaps kept once (on
        // evenly spaced windows nearly all of them go), the blocks' runs put side by side, sorted
        // over threads, then each kept once.
        const int blocks = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(4 * static_cast<int64_t>(threads), n_ / kMinBlock)));
        std::vector<int> kept(static_cast<std::size_t>(blocks));
        const auto first_of = [this, blocks](int b) { return static_cast<int>(static_cast<int64_t>(n_) * b / blocks); };
        parallel_for(blocks, threads, [&](int b) {
            int k = first_of(b);
            for (int t = first_of(b); t < first_of(b + 1); ++t) {
                const uint64_t d = gap_bits(pos_vec, t);
                if (k == first_of(b) || d != bits_[k - 1]) bits_[k++] = d;
            }
            kept[b] = k - first_of(b);
        });
        int64_t runs = 0;
        for (int b = 0; b < blocks; ++b) {
            std::memmove(&bits_[runs], &bits_[first_of(b)], static_cast<std::size_t>(kept[b]) * sizeof(uint64_t));
            runs += kept[b];
        }
        parallel_sort(bits_.data(), static_cast<std::size_t>(runs), threads);
        for (int64_t t = 0; t < runs; ++t)
            if (n_distinct_ == 0 || bits_[t] != bits_[n_distinct_ - 1]) bits_[n_distinct_++] = bits_[t];
    }
    for_blocks(n_, threads, [&](int first, int last) {
        for (int t = first; t < last; ++t)
            index_[t] = static_cast<int32_t>(index_of(bits_.data(), n_distinct_, gap_bits(pos_vec, t)));
    });
}

}  // namespace copyhmm
