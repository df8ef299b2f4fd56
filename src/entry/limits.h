// The fitting schedule's caps and tolerances, which callers of a whole call need too (a fit
// that used every outer iteration may not have converged).
#ifndef COPYHMM_ENTRY_LIMITS_H
#define COPYHMM_ENTRY_LIMITS_H

namespace copyhmm {

// Every loop of the schedule runs at most this many times.
constexpr int kScheduleCap = 30;
constexpr double kInitialTolerance = 0.001;
constexpr double kTolerance = 0.01;

}  // namespace copyhmm

#endif
