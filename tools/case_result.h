// The outputs of one whole call in the format of copyhmm_run_case's RESULT file: "n_iter N",
// then alpha_beta_diff, alpha_out, beta_out and r_out as "name %a %.17g", then "states_guess"
// and the T states on one line.
#ifndef COPYHMM_TOOLS_CASE_RESULT_H
#define COPYHMM_TOOLS_CASE_RESULT_H

#include <cstdio>
#include <vector>

namespace case_result {

struct Outputs {
    int n_iter = -1;
    double ab_diff = 0, alpha_out = 0, beta_out = 0, r_out = 0;
    std::vector<int> states;  // T states, -1 until the call writes them

    explicit Outputs(int T) : states(T > 0 ? T : 0, -1) {}
};

// Writes the outputs to path; false, with the reason on standard error, when that fails.
inline bool write(const char *path, const Outputs &o) {
    std::FILE *out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(out, "n_iter %d\n", o.n_iter);
    const struct {
        const char *name;
        double value;
    } outputs[] = {{"alpha_beta_diff", o.ab_diff}, {"alpha_out", o.alpha_out},
                   {"beta_out", o.beta_out}, {"r_out", o.r_out}};
    for (const auto &v : outputs) std::fprintf(out, "%s %a %.17g\n", v.name, v.value, v.value);
    std::fprintf(out, "states_guess");
    for (int s : o.states) std::fprintf(out, " %d", s);
    std::fprintf(out, "\n");
    return std::fclose(out) == 0;
}

}  // namespace case_result

#endif
