// The most probable path of states (Viterbi), over any source of transition logarithms
// (hmm/transition_logs.h), for a chain that starts in state 1 at observation 0, whose emission
// does not count, as the library's forward pass has it. Ties go to the lower state.
#ifndef COPYHMM_SEGMENT_RATIO_VITERBI_H
#define COPYHMM_SEGMENT_RATIO_VITERBI_H

#include <cmath>
#include <vector>

#include "copyhmm.h"

namespace copyhmm {

inline double log_or_minus_infinity(eln_value e) { return e.logind == 1 ? -INFINITY : e.numval; }

// path[t] for t = 0 .. n_obs - 1; needs n_states >= 2 and n_obs >= 1.
template <class Logs>
void viterbi_path(int n_obs, int n_states, eln_value **eln_emis_mat, const Logs &logs, int *path) {
    const int S = n_states;
    std::vector<double> score(S, -INFINITY), next(S);
    std::vector<int> from(static_cast<std::size_t>(n_obs) * S, 1);
    score[1] = 0.0;
    for (int t = 0; t + 1 < n_obs; ++t) {
        const auto log_trans = logs.at(t);
        for (int j = 0; j < S; ++j) {
            double best = -INFINITY;
            int arg = 0;
            for (int k = 0; k < S; ++k) {
                const double v = score[k] + log_or_minus_infinity(log_trans(k, j));
                if (v > best) {
                    best = v;
                    arg = k;
                }
            }
            next[j] = best + log_or_minus_infinity(eln_emis_mat[t + 1][j]);
            from[static_cast<std::size_t>(t + 1) * S + j] = arg;
        }
        score.swap(next);
    }
    int state = 0;
    for (int k = 1; k < S; ++k)
        if (score[k] > score[state]) state = k;
    for (int t = n_obs - 1; t >= 0; --t) {
        path[t] = state;
        state = from[static_cast<std::size_t>(t) * S + state];
    }
}

}  // namespace copyhmm

#endif
