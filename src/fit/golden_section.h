// Golden-section minimisation over a bracket, shared by every parameter search.
#ifndef COPYHMM_FIT_GOLDEN_SECTION_H
#define COPYHMM_FIT_GOLDEN_SECTION_H

namespace chmm {

using objective_fn = double (*)(double x, void *context);

// Minimises f over [lo, hi]: while the step 0.61803 * width is at least 0.001, evaluates f at
// a = hi - step and then at b = lo + step and keeps [a, hi] when f(a) > f(b), else [lo, b].
// Returns the interior point of the last iteration that lies in the kept bracket; lo when no
// iteration is made. After 3001 iterations it prints warning on standard output and stops.
double golden_section_min(double lo, double hi, objective_fn f, void *context,
                          const char *warning);

}  // namespace chmm

#endif
