// The linear posteriors the refits read, from the exported passes over an emission matrix and
// transition matrices: P_klt (T - 1 matrices of S x S) and P_k (T x S), allocated by the caller.
#ifndef COPYHMM_TESTS_LINEAR_POSTERIORS_H
#define COPYHMM_TESTS_LINEAR_POSTERIORS_H

#include "copyhmm.h"

namespace copyhmm_test {

inline void linear_posteriors(int T, int S, eln_value **emis, double ***trans, double ***P_klt,
                              double **P_k) {
    eln_value **f = dstrmatrix(T, S), **b = dstrmatrix(T, S), **post = dstrmatrix(T, S);
    eln_value ***pair = dstrarray(S, S, T - 1);
    elnfwd_mat_func(T, S, nullptr, emis, trans, f);
    elnbwd_mat_func(T, S, nullptr, emis, trans, b);
    elnP_k_mat_func(T, S, f, b, post);
    elnP_klt_mat_func(T, S, f, b, trans, emis, pair);
    for (int t = 0; t + 1 < T; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) P_klt[t][j][k] = eexp(pair[t][j][k]);
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) P_k[t][k] = eexp(post[t][k]);
    free_dstrarray(pair);
    free_dstrmatrix(post);
    free_dstrmatrix(b);
    free_dstrmatrix(f);
}

}  // namespace copyhmm_test

#endif
