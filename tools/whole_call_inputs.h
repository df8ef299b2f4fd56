// The inputs of one whole call of CNV_HMM_func_1 as vectors: what a case file holds, what the
// tests and the fuzz target pass and what the benchmarks generate.
#ifndef COPYHMM_TOOLS_WHOLE_CALL_INPUTS_H
#define COPYHMM_TOOLS_WHOLE_CALL_INPUTS_H

#include <vector>

namespace whole_call {

struct Inputs {
    int S = 0, T = 0;
    double alpha = 0, beta = 0, c0 = 0, r = 0;
    std::vector<int> sample, control;  // T counts each
    std::vector<double> pos, K;        // T coordinates, S multipliers
    std::vector<double> p_mat;  // S x S, column by column: the rate from k to l is p_mat[k + l S]
    std::vector<double> weights;  // S
};

}  // namespace whole_call

#endif
