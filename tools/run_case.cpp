// Runs one whole call of CNV_HMM_func_1 on a case file and prints its outputs.
//
//   copyhmm_run_case CASE LOG RESULT
//
// CASE: the inputs, in the format read by case_file.h.
// RESULT: "n_iter N", then alpha_beta_diff, alpha_out, beta_out and r_out as "name %a %.17g",
// then "states_guess" and the T states on one line. The library's standard output passes through.
#include <cstdio>
#include <vector>

#include "case_file.h"
#include "copyhmm.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copyhmm_run_case CASE LOG RESULT\n");
        return 2;
    }
    case_file::Case c;
    if (!case_file::read(argv[1], c)) return 1;
    int S = c.S, T = c.T;
    std::vector<int> states(T, -1);
    int n_iter = -1;
    double ab_diff = 0, alpha_out = 0, beta_out = 0, r_out = 0;
    double reserved = 0;
    char *log_path = argv[2];
    CNV_HMM_func_1(&S, &T, &c.alpha, &c.beta, c.sample.data(), c.control.data(), &reserved,
                   &reserved, c.pos.data(), c.K.data(), &c.c0, states.data(), &reserved, &c.r,
                   c.p_mat.data(), c.weights.data(), &n_iter, &ab_diff, &alpha_out, &beta_out,
                   &r_out, &log_path);
    std::FILE *out = std::fopen(argv[3], "w");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::fprintf(out, "n_iter %d\n", n_iter);
    const struct {
        const char *name;
        double value;
    } outputs[] = {{"alpha_beta_diff", ab_diff}, {"alpha_out", alpha_out},
                   {"beta_out", beta_out}, {"r_out", r_out}};
    for (const auto &o : outputs) std::fprintf(out, "%s %a %.17g\n", o.name, o.value, o.value);
    std::fprintf(out, "states_guess");
    for (int s : states) std::fprintf(out, " %d", s);
    std::fprintf(out, "\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
