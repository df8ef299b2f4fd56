// Golden-section minimisation over a bracket, shared by every parameter search.
#ifndef COPYHMM_FIT_GOLDEN_SECTION_H
#define COPYHMM_FIT_GOLDEN_SECTION_H

namespace copyhmm {

using objective_fn = double (*)(double x, void *context);

// Minimises f over [lo, hi]: while the step 0.61803 * width is at least 0.001, evaluates f at
// a = hi - step and then at b = lo + step and keeps [a, hi] when f(a) > f(b), else [lo, b].
// Returns the interior point of the last iteration that lies in the kept bracket; lo when no
// iteration is made. After 3001 iterations it prints warning on standard output and stops.
double golden_section_min(double lo, double hi, objective_fn f, void *context,
                          const char *warning);

// The objective at the two interior points a and b of one iteration into *fa and *fb. The two
// evaluations are independent and may run together; each value must be the one that
// evaluating the objective at that point alone gives.
using pair_objective_fn = void (*)(double a, double b, void *context, double *fa, double *fb);

// The same search with both values of an iteration from one call of f: the same iterations,
// result and warning as golden_section_min with the objective of each point.
double golden_section_min_paired(double lo, double hi, pair_objective_fn f, void *context,
                                 const char *warning);

// The points a batched objective is evaluated at in one call: the two interior points of an
// iteration and the two of the next iteration for either outcome of its comparison.
constexpr int kSearchBatch = 6;

// The objective at x[0], ..., x[kSearchBatch - 1] into v. The evaluations are independent and
// may run together; each value must be the one that evaluating the objective at that point
// alone gives.
using batch_objective_fn = void (*)(const double *x, void *context, double *v);

// The same search, with the values of two iterations from one call of f: the same iterations,
// result and warning as golden_section_min with the objective of each point. Values at points
// that the search does not reach are not used.
double golden_section_min_batched(double lo, double hi, batch_objective_fn f, void *context,
                                  const char *warning);

// golden_section_min_batched without the warning, for a search off the calling thread: *capped
// is set to whether the search stopped at the cap, where that one prints its warning.
double golden_section_min_batched_unprinted(double lo, double hi, batch_objective_fn f,
                                            void *context, bool *capped);

}  // namespace copyhmm

#endif
