// The readings of the ratio model's ladder as solutions for the user: what each implies (ploidy,
// the shares of the windows at 0 and at 2 copies), which are biologically plausible, their
// ranking, and the doubts about the choice worth a warning.
//
// A reading's ploidy is the tumour's mean copy number over the windows: its states' weights over
// the runs of the genome-wide fit (each run the same number of windows, so by window, not by
// base), each state's copy number 2 K, a homozygous deletion 0.
//
// A reading is implausible when it puts more than RATIO_MOST_ZERO_SHARE of the windows at 0
// copies. Homozygous deletions take out genes every cell needs: in tumours they span small
// regions, well under a percent of the genome. Far more windows at 0 copies, each with reads
// well above the mismapped residual of a deletion, is what the ladder read one or two rungs too
// high gives (one-copy losses, or the 2-copy regions of a doubled genome, taken for 0 copies,
// purity about halved), not a tumour.
#ifndef COPYHMM_MODELS_RATIO_SOLUTIONS_H
#define COPYHMM_MODELS_RATIO_SOLUTIONS_H

#include <cstddef>
#include <string>
#include <vector>

#include "models/model.h"
#include "models/ratio/mixture.h"

namespace copyhmm {

constexpr double RATIO_MOST_ZERO_SHARE = 0.1;
// A reading whose log-likelihood is within ln(runs) of the chosen one's, whose ploidy differs
// by at least RATIO_CLOSE_PLOIDY and whose normal state holds at least RATIO_CLOSE_NORMAL_SHARE
// more of the windows is as good an answer by the data that the rule set aside on a prior
// (plausibility, the pure family's precedence): worth a warning naming it.
constexpr double RATIO_CLOSE_NORMAL_SHARE = 0.1;
constexpr double RATIO_CLOSE_PLOIDY = 0.5;
// A purity read within this of RATIO_LOWEST_PURITY lies at the edge of its range.
constexpr double RATIO_PURITY_EDGE = 0.01;

LevelSolution solution_of(const Reading &r, const std::vector<double> &K);
bool plausible_reading(const Reading &r, const std::vector<double> &K);

// The readings as solutions: the chosen one (readings[chosen_index], replaced by its refined
// form `chosen`) first, then the plausible ones and last the implausible ones, each group by
// log-likelihood; at most `most`.
std::vector<LevelSolution> ranked_solutions(const std::vector<Reading> &readings,
                                            std::size_t chosen_index, const Reading &chosen,
                                            const std::vector<double> &K, std::size_t most);

// The reading whose ploidy is nearest `ploidy` (the likelier of equally near ones).
std::size_t nearest_ploidy(const std::vector<Reading> &readings, double ploidy,
                           const std::vector<double> &K);

// The warnings about ranked solutions (the chosen first), their log-likelihoods compared with
// the margin: when the rule chose (not a given ploidy), the likeliest other solution that is
// close (see above), named with what it implies; and an estimated purity at the edge of its
// range.
std::vector<std::string> solution_warnings(const std::vector<LevelSolution> &solutions,
                                           double margin, bool rule_chose, bool purity_estimated);

}  // namespace copyhmm

#endif
