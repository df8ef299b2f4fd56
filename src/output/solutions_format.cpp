/*
 * Prints the solutions as tab-separated rows in the order of the vector, whose index alone gives
 * the rank.
 */
#include "output/solutions_format.h"

namespace copyhmm {

void write_solutions_table(std::FILE *out, const std::vector<LevelSolution> &solutions) {
    if (solutions.empty()) return;
    std::fprintf(out, "\n%s\n", kSolutionsHeader);
    for (std::size_t i = 0; i < solutions.size(); ++i) {
        const LevelSolution &s = solutions[i];
        // The values must keep the column order of kSolutionsHeader; 17 significant digits let a
        // reader recover the same double.
        std::fprintf(out, "%zu\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%s\t%s\n", i + 1, s.c0,
                     s.purity, s.ploidy, s.zero_share, s.normal_share, s.log_likelihood,
                     s.plausible ? "TRUE" : "FALSE", s.chosen ? "TRUE" : "FALSE");
    }
}

}  // namespace copyhmm
