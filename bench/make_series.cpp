// Writes a generated series (bench/series.h) as a case file for copyhmm_run_case.
//
//   copyhmm_make_series T S DEPTH SEED [FEATURE ...] > CASE
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "series.h"

namespace {

// Hex floats read back as exactly the same doubles. The separator goes before each element but the
// first, so an empty vector gives a bare newline.
void print_hex(const std::vector<double> &v) {
    for (std::size_t i = 0; i < v.size(); ++i) std::printf(i ? " %a" : "%a", v[i]);
    std::printf("\n");
}

void print_counts(const std::vector<int> &v) {
    for (std::size_t i = 0; i < v.size(); ++i) std::printf(i ? " %d" : "%d", v[i]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: copyhmm_make_series T S DEPTH SEED [FEATURE ...]\n");
        return 2;
    }
    const int T = std::atoi(argv[1]);
    const int S = std::atoi(argv[2]);
    const double depth = std::atof(argv[3]);
    series::Features f;
    // An unknown word ends the run before anything is printed, so no partial case reaches the
    // output.
    for (int i = 5; i < argc; ++i) {
        if (!series::parse_feature(argv[i], f)) {
            std::fprintf(stderr, "copyhmm_make_series: unknown feature '%s'\n", argv[i]);
            return 2;
        }
    }
    // The negated test also turns away a NaN depth, and atof gives 0 for text that is no number. S
    // must be 2 or more because the generated path starts in state 1.
    if (T < 1 || S < 2 || !(depth > 0)) {
        std::fprintf(stderr, "copyhmm_make_series: need T >= 1, S >= 2 and DEPTH > 0\n");
        return 2;
    }
    const case_file::Case c = series::generate(T, S, depth, std::strtoull(argv[4], nullptr, 10), f);
    // S comes before T here, the reverse of the command line.
    std::printf("%d %d\n%a %a %a %a\n", c.S, c.T, c.alpha, c.beta, c.c0, c.r);
    print_counts(c.sample);
    print_counts(c.control);
    print_hex(c.pos);
    print_hex(c.K);
    print_hex(c.p_mat);
    print_hex(c.weights);
    return 0;
}
