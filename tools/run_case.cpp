// Runs one whole call of CNV_HMM_func_1 on a case file and prints its outputs.
//
//   copyhmm_run_case CASE LOG RESULT
//
// CASE, whitespace separated, doubles as hex floats: "S T", "alpha beta c0 r", T sample counts,
// T control counts, T coordinates, S multipliers, S*S rates column by column, S weights.
// RESULT: "n_iter N", then alpha_beta_diff, alpha_out, beta_out and r_out as "name %a %.17g",
// then "states_guess" and the T states on one line. The library's standard output passes through.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "copyhmm.h"

namespace {

bool read_int(std::FILE *f, int &v) { return std::fscanf(f, "%d", &v) == 1; }

bool read_double(std::FILE *f, double &v) {
    char word[128];
    if (std::fscanf(f, "%127s", word) != 1) return false;
    char *end = nullptr;
    v = std::strtod(word, &end);
    return end != word && *end == '\0';
}

template <typename T, typename Read>
bool read_n(std::FILE *f, std::vector<T> &v, std::size_t n, Read read) {
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!read(f, v[i])) return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copyhmm_run_case CASE LOG RESULT\n");
        return 2;
    }
    std::FILE *f = std::fopen(argv[1], "r");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    int S = 0, T = 0;
    double alpha = 0, beta = 0, c0 = 0, r = 0;
    std::vector<int> sample, control;
    std::vector<double> pos, K, p_mat, weights;
    const bool ok = read_int(f, S) && read_int(f, T) && S > 0 && T > 0 && read_double(f, alpha) &&
                    read_double(f, beta) && read_double(f, c0) && read_double(f, r) &&
                    read_n(f, sample, T, read_int) && read_n(f, control, T, read_int) &&
                    read_n(f, pos, T, read_double) && read_n(f, K, S, read_double) &&
                    read_n(f, p_mat, std::size_t(S) * S, read_double) &&
                    read_n(f, weights, S, read_double);
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "%s: not a valid case file\n", argv[1]);
        return 1;
    }
    std::vector<int> states(T, -1);
    int n_iter = -1;
    double ab_diff = 0, alpha_out = 0, beta_out = 0, r_out = 0;
    double reserved = 0;
    char *log_path = argv[2];
    CNV_HMM_func_1(&S, &T, &alpha, &beta, sample.data(), control.data(), &reserved, &reserved,
                   pos.data(), K.data(), &c0, states.data(), &reserved, &r, p_mat.data(),
                   weights.data(), &n_iter, &ab_diff, &alpha_out, &beta_out, &r_out, &log_path);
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
