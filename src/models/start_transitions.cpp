/*
 * Builds the chain's starting values as vectors the caller owns; a state count of zero or less
 * gives empty vectors.
 */
#include "models/start_transitions.h"

#include "copyhmm_segment.h"

namespace copyhmm {

StartTransitions start_transitions(int S) {
    const std::size_t n = static_cast<std::size_t>(S > 0 ? S : 0);
    StartTransitions t{COPYHMM_START_R, std::vector<double>(n * n), std::vector<double>(n, 0.0)};
    for (int l = 0; l < S; ++l)
        for (int k = 0; k < S; ++k) t.p_mat[k + l * n] = k == l ? 0.0 : COPYHMM_START_LEAVE / (S - 1);
    return t;
}

}  // namespace copyhmm
