// Golden-section minimisation over a bracket, shared by every parameter search.
#ifndef COPYHMM_FIT_GOLDEN_SECTION_H
#define COPYHMM_FIT_GOLDEN_SECTION_H

namespace chmm {

// The objective at the two interior points of one iteration, a into *fa and b into *fb. The two
// evaluations are independent and may run together; each value must be the one that evaluating
// the objective at that point alone gives.
using pair_objective_fn = void (*)(double a, double b, void *context, double *fa, double *fb);

// Minimises f over [lo, hi]: while the step 0.61803 * width is at least 0.001, evaluates f at
// a = hi - step and at b = lo + step and keeps [a, hi] when f(a) > f(b), else [lo, b].
// Returns the interior point of the last iteration that lies in the kept bracket; lo when no
// iteration is made. After 3001 iterations it prints warning on standard output and stops.
double golden_section_min(double lo, double hi, pair_objective_fn f, void *context,
                          const char *warning);

}  // namespace chmm

#endif
