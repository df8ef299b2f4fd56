// The gaps between neighbouring coordinates, d_t = pos_vec[t+1] - pos_vec[t] for the T - 1
// transitions, with each distinct gap (by its bits) stored once: whatever depends on a gap alone
// is computed once per distinct gap.
#ifndef COPYHMM_HMM_GAP_TABLE_H
#define COPYHMM_HMM_GAP_TABLE_H

#include <cstdint>
#include <cstring>

#include "core/buffer.h"

namespace copyhmm {

class GapTable {
public:
    // pos_vec is read once, here, on up to threads threads; the same table whatever it is.
    GapTable(int n_obs, const double *pos_vec, int threads = 1);
    GapTable(const GapTable &) = delete;
    GapTable &operator=(const GapTable &) = delete;

    int n_transitions() const { return n_; }
    int n_distinct() const { return n_distinct_; }
    // The length of distinct gap g, and the distinct gap of transition t.
    double length(int g) const {
        double d;
        std::memcpy(&d, &bits_[g], sizeof d);
        return d;
    }
    int32_t of(int t) const { return index_[t]; }
    // Whether a distinct gap serves on average at least 8 transitions: then a table of what
    // depends on the gap is much smaller than a value per transition.
    bool repeats() const { return static_cast<int64_t>(n_distinct_) * 8 <= n_; }

private:
    int n_;
    Buffer<uint64_t> bits_;
    int n_distinct_;
    Buffer<int32_t> index_;
};

}  // namespace copyhmm

#endif
