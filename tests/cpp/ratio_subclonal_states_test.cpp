// States between whole copy numbers: where they go in the list of states, and the whole copy
// number each state is reported as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "models/ratio/amplified_states.h"
#include "models/ratio/mixture.h"
#include "models/ratio/ratio_model.h"
#include "models/ratio/subclonal_states.h"
#include "pipeline/pipeline.h"

namespace {

TEST(RatioSubclonalStates, InsertedBeforeTheHighStatesAndTheDeletion) {
    const std::vector<double> defaults = copyhmm::ratio_model_multipliers();
    copyhmm::GenomeLevels levels;
    levels.c0 = 1.0;
    levels.purity = 1.0;
    const std::vector<int> chrom(20, 0), control(20, 100);
    std::vector<int> flat(20, 100), amplified(20, 100);
    amplified[5] = amplified[6] = 700;
    std::vector<double> ladder(defaults.begin(), defaults.end() - 1);
    struct Case {
        const char *what;
        bool subclonal;
        const std::vector<int> &sample;
        std::vector<double> added;
    };
    const std::vector<Case> cases = {
        {"neither", false, flat, {}},
        {"subclonal", true, flat, {0.75, 1.25}},
        {"subclonal and an amplification", true, amplified, {0.75, 1.25, 7.0}},
        {"an amplification", false, amplified, {7.0}},
    };
    for (const Case &c : cases) {
        levels.subclonal = c.subclonal;
        std::vector<double> want(ladder);
        want.insert(want.end(), c.added.begin(), c.added.end());
        want.push_back(0.0);
        EXPECT_EQ(copyhmm::ratio_states_for_data(defaults, levels, chrom, c.sample, control), want)
            << c.what;
    }
    EXPECT_EQ(copyhmm::with_subclonal_states({0.5, 1.0}), (std::vector<double>{0.5, 1.0, 0.75, 1.25}));
}

TEST(RatioSubclonalStates, HalfwayCopiesGoAwayFromNormalButNotToZero) {
    struct Case {
        double copies;
        int normal, want;
    };
    const std::vector<Case> cases = {
        {1.5, 2, 1}, {2.5, 2, 3}, {3.5, 2, 4}, {0.5, 2, 1},  // autosomes, a female's chrX
        {0.5, 1, 1}, {1.5, 1, 2}, {0.75, 1, 1}, {1.25, 1, 1},  // a male's chrX
        {0.0, 2, 0}, {2.0, 2, 2}, {3.0, 2, 3}, {14.0, 2, 14}, {2.4, 2, 2}, {2.6, 2, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copyhmm::whole_copies(c.copies, c.normal), c.want)
            << c.copies << " copies, normal " << c.normal;
}

// c0 and purity read again with subclonal states come from the clonal levels, whatever share of
// the cells the subclonal changes are in: runs of a copy lost or gained in 60% of the cells,
// taken by a state at 50%, read as a larger purity's, in 40% as a smaller one's (with the fits'
// two states only: 0.728 and 0.671 here). Runs at their expected counts (1,000 control reads
// each) at purity 0.7 and c0 1.2: half normal, a tenth each a clonal loss and gain, the rest
// changes in 60% or 40% of the cells.
TEST(RatioSubclonalStates, RefitReadsThePurityFromTheClonalLevels) {
    const std::vector<double> K = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 0.0};
    struct Level {
        double K;
        int runs;
    };
    struct Case {
        const char *what;
        std::vector<Level> levels;
    };
    const std::vector<Case> cases = {
        {"60% of the cells", {{1.0, 500}, {0.5, 100}, {1.5, 100}, {0.7, 150}, {1.3, 150}}},
        {"40% of the cells", {{1.0, 500}, {0.5, 100}, {1.5, 100}, {0.8, 150}, {1.2, 150}}},
    };
    for (const Case &c : cases) {
        std::vector<std::int32_t> s, ctl;
        for (const Level &l : c.levels)
            for (int i = 0; i < l.runs; ++i) {
                s.push_back(static_cast<std::int32_t>(std::lround(1200.0 * (0.7 * l.K + 0.3))));
                ctl.push_back(1000);
            }
        const copyhmm::RatioPairs pairs = copyhmm::ratio_pairs(s.size(), s.data(), ctl.data());
        const copyhmm::Reading chosen{1.19, 0.68, 1e-3, copyhmm::RATIO_DELETION_FLOOR,
                                      std::vector<double>(K.size(), 1.0 / K.size()), 0.0};
        const copyhmm::Reading r = copyhmm::refit_with_subclonal_states(pairs, K, chosen);
        EXPECT_NEAR(r.purity, 0.7, 0.01) << c.what;
        EXPECT_NEAR(r.c0, 1.2, 0.006) << c.what;
    }
}

}  // namespace
