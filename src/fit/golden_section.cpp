#include "fit/golden_section.h"

#include "core/console.h"

namespace copyhmm {

namespace {

constexpr double kStepFactor = 0.61803;  // not the exact golden ratio; results depend on it
constexpr double kTolerance = 0.001;     // absolute, on the step
constexpr int kIterationCap = 3000;      // iterations continue while the counter is <= cap

struct Bracket {
    double lo, hi, step, candidate;
    int iterations;
};

// The loop test, then the cap test with its warning (printed, or marked in *capped):
// whether another iteration is made.
bool goes_on(const Bracket &s, const char *warning, bool *capped = nullptr) {
    if (!(s.step >= kTolerance)) return false;
    if (s.iterations > kIterationCap) {
        if (capped != nullptr)
            *capped = true;
        else
            console_print(warning);
        return false;
    }
    return true;
}

// One iteration, from the objective at its interior points a = hi - step and b = lo + step.
void advance(Bracket &s, double a, double b, double fa, double fb) {
    ++s.iterations;
    if (fa > fb) {
        s.lo = a;
        s.candidate = b;
    } else {
        s.hi = b;
        s.candidate = a;
    }
    s.step = (s.hi - s.lo) * kStepFactor;
}

}  // namespace

namespace {

// The search with both interior points of an iteration evaluated by both(a, b, fa, fb).
template <class Both>
double paired_search(double lo, double hi, Both both, const char *warning) {
    Bracket s{lo, hi, (hi - lo) * kStepFactor, lo, 0};
    while (goes_on(s, warning)) {
        const double a = s.hi - s.step;
        const double b = s.lo + s.step;
        double fa, fb;
        both(a, b, fa, fb);
        advance(s, a, b, fa, fb);
    }
    return s.candidate;
}

}  // namespace

double golden_section_min(double lo, double hi, objective_fn f, void *context,
                          const char *warning) {
    return paired_search(lo, hi, [f, context](double a, double b, double &fa, double &fb) {
        fa = f(a, context);
        fb = f(b, context);
    }, warning);
}

double golden_section_min_paired(double lo, double hi, pair_objective_fn f, void *context,
                                 const char *warning) {
    return paired_search(lo, hi, [f, context](double a, double b, double &fa, double &fb) {
        f(a, b, context, &fa, &fb);
    }, warning);
}

namespace {

double batched_search(double lo, double hi, batch_objective_fn f, void *context,
                      const char *warning, bool *capped) {
    Bracket s{lo, hi, (hi - lo) * kStepFactor, lo, 0};
    double x[kSearchBatch], v[kSearchBatch];
    while (goes_on(s, warning, capped)) {
        const double a = s.hi - s.step;
        const double b = s.lo + s.step;
        // The next iteration's points, formed as it would form them, after it keeps [a, hi]
        // (x[2], x[3]) and after it keeps [lo, b] (x[4], x[5]).
        const double step_up = (s.hi - a) * kStepFactor;
        const double step_down = (b - s.lo) * kStepFactor;
        x[0] = a;
        x[1] = b;
        x[2] = s.hi - step_up;
        x[3] = a + step_up;
        x[4] = b - step_down;
        x[5] = s.lo + step_down;
        f(x, context, v);
        const int next = v[0] > v[1] ? 2 : 4;
        advance(s, a, b, v[0], v[1]);
        if (!goes_on(s, warning, capped)) break;
        advance(s, x[next], x[next + 1], v[next], v[next + 1]);
    }
    return s.candidate;
}

}  // namespace

double golden_section_min_batched(double lo, double hi, batch_objective_fn f, void *context,
                                  const char *warning) {
    return batched_search(lo, hi, f, context, warning, nullptr);
}

double golden_section_min_batched_unprinted(double lo, double hi, batch_objective_fn f,
                                            void *context, bool *capped) {
    *capped = false;
    return batched_search(lo, hi, f, context, nullptr, capped);
}

}  // namespace copyhmm
