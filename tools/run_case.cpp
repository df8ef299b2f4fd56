// Runs one whole call of CNV_HMM_func_1 on a case file and prints its outputs.
//
//   copyhmm_run_case CASE LOG RESULT
//
// CASE: the inputs, in the format read by case_file.h.
// RESULT: the outputs, in the format of case_result.h. The library's standard output passes
// through.
#include <cstdio>

#include "case_file.h"
#include "case_result.h"
#include "copyhmm.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copyhmm_run_case CASE LOG RESULT\n");
        return 2;
    }
    case_file::Case c;
    if (!case_file::read(argv[1], c)) return 1;
    int S = c.S, T = c.T;
    case_result::Outputs o(T);
    double reserved = 0;
    char *log_path = argv[2];
    CNV_HMM_func_1(&S, &T, &c.alpha, &c.beta, c.sample.data(), c.control.data(), &reserved,
                   &reserved, c.pos.data(), c.K.data(), &c.c0, o.states.data(), &reserved, &c.r,
                   c.p_mat.data(), c.weights.data(), &o.n_iter, &o.ab_diff, &o.alpha_out,
                   &o.beta_out, &o.r_out, &log_path);
    return case_result::write(argv[3], o) ? 0 : 1;
}
