// A batched objective of a search spread over threads: the kSearchBatch points of one call are
// cut into as many groups of neighbouring points as there are threads (at most one point per
// group), and each group is evaluated by an objective of its own, on its own thread, with
// values<M> for its M points. A point's value is formed as in a lone evaluation whatever group
// it is in, so the search sees the same values on any number of threads. The search itself, its
// warning included, stays on the calling thread.
#ifndef COPYHMM_FIT_SHARED_LANES_H
#define COPYHMM_FIT_SHARED_LANES_H

#include <optional>

#include "core/parallel_for.h"
#include "fit/golden_section.h"

namespace copyhmm {

template <class Objective>
class SharedLanes {
public:
    // make(part) constructs part's objective in place: part.emplace(...).
    template <class Make>
    SharedLanes(int threads, Make make)
        : groups_(threads < 1 ? 1 : threads < kSearchBatch ? threads : kSearchBatch) {
        for (int g = 0; g < groups_; ++g) make(parts_[g]);
    }
    SharedLanes(const SharedLanes &) = delete;
    SharedLanes &operator=(const SharedLanes &) = delete;

    // The search over [lo, hi] of golden_section_min_batched with these values.
    double minimise(double lo, double hi, const char *warning) {
        return golden_section_min_batched(lo, hi, values, this, warning);
    }

    // A batch_objective_fn over a SharedLanes.
    static void values(const double *x, void *context, double *v) {
        SharedLanes &s = *static_cast<SharedLanes *>(context);
        parallel_for(s.groups_, s.groups_, [&s, x, v](int g) {
            const int first = g * kSearchBatch / s.groups_;
            const int last = (g + 1) * kSearchBatch / s.groups_;
            group_values<kSearchBatch>(*s.parts_[g], last - first, &x[first], &v[first]);
        });
    }

private:
    // o.values<m>(x, v) for m from 1 to M.
    template <int M>
    static void group_values(Objective &o, int m, const double *x, double *v) {
        if (m == M) {
            o.template values<M>(x, v);
        } else if constexpr (M > 1) {
            group_values<M - 1>(o, m, x, v);
        }
    }

    int groups_;
    std::optional<Objective> parts_[kSearchBatch];
};

}  // namespace copyhmm

#endif
