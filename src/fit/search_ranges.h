// The brackets the parameter searches run over; starting values outside them cannot be reached.
#ifndef COPYHMM_FIT_SEARCH_RANGES_H
#define COPYHMM_FIT_SEARCH_RANGES_H

namespace chmm {

constexpr double kAlphaMax = 150;      // alpha over [0, 150]
constexpr double kBetaMax = 100;       // beta over [0, 100]
constexpr double kDecayRateMax = 1.0;  // r over [0, 1]

}  // namespace chmm

#endif
