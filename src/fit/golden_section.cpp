#include "fit/golden_section.h"

#include "core/console.h"

namespace chmm {

namespace {
constexpr double kStepFactor = 0.61803;  // not the exact golden ratio; results depend on it
constexpr double kTolerance = 0.001;     // absolute, on the step
constexpr int kIterationCap = 3000;      // iterations continue while the counter is <= cap
}  // namespace

double golden_section_min(double lo, double hi, pair_objective_fn f, void *context,
                          const char *warning) {
    double step = (hi - lo) * kStepFactor;
    double candidate = lo;
    int iterations = 0;
    while (step >= kTolerance) {
        if (iterations > kIterationCap) {
            console_print(warning);
            break;
        }
        const double a = hi - step;
        const double b = lo + step;
        double fa, fb;
        f(a, b, context, &fa, &fb);
        ++iterations;
        if (fa > fb) {
            lo = a;
            candidate = b;
        } else {
            hi = b;
            candidate = a;
        }
        step = (hi - lo) * kStepFactor;
    }
    return candidate;
}

}  // namespace chmm
