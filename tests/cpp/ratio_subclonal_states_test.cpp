// States between whole copy numbers: where they go in the list of states, and the whole copy
// number each state is reported as.
#include <gtest/gtest.h>

#include <vector>

#include "models/ratio/amplified_states.h"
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

}  // namespace
