#include "hmm/gap_table.h"

#include "core/distinct.h"
#include "core/parallel_sort.h"

namespace copyhmm {

namespace {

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
        // The same distinct gaps: sorted over threads, then each kept once.
        for_blocks(n_, threads, [&](int first, int last) {
            for (int t = first; t < last; ++t) bits_[t] = gap_bits(pos_vec, t);
        });
        parallel_sort(bits_.data(), static_cast<std::size_t>(n_), threads);
        for (int t = 0; t < n_; ++t)
            if (n_distinct_ == 0 || bits_[t] != bits_[n_distinct_ - 1]) bits_[n_distinct_++] = bits_[t];
    }
    for_blocks(n_, threads, [&](int first, int last) {
        for (int t = first; t < last; ++t)
            index_[t] = static_cast<int32_t>(index_of(bits_.data(), n_distinct_, gap_bits(pos_vec, t)));
    });
}

}  // namespace copyhmm
