// The table of a plan's solutions (the model's readings of c0, purity and ploidy), which the
// params format writes after its table of chromosomes, one blank line between.
#ifndef COPYHMM_OUTPUT_SOLUTIONS_FORMAT_H
#define COPYHMM_OUTPUT_SOLUTIONS_FORMAT_H

#include <cstdio>
#include <vector>

#include "models/model.h"

namespace copyhmm {

// The header line of the table, without its line end.
inline constexpr const char *kSolutionsHeader =
    "solution\tc0\tpurity\tploidy\tzero_share\tnormal_share\tlog_likelihood\tplausible\tchosen";

// A blank line, the header and a row per solution (1, 2, ... in rank); nothing for none.
void write_solutions_table(std::FILE *out, const std::vector<LevelSolution> &solutions);

}  // namespace copyhmm

#endif
