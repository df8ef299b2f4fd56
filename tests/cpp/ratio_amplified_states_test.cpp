// High states for amplifications beyond the default ladder: added only for runs of windows far
// above the top state, and the runs are then decoded at their level instead of as outliers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/ratio/amplified_states.h"
#include "models/ratio/ratio_model.h"
#include "pipeline/pipeline.h"
#include "segmented_table.h"

namespace {

const std::vector<double> kDefaults = copyhmm::ratio_model_multipliers();

// One chromosome per entry of chrom_of, depth 100 in the control, c0 1 and purity 1; the
// windows listed in high get ratio `ratio`.
struct Windows {
    std::vector<int> chrom, sample, control;
};

Windows flat_with(const std::vector<int> &chrom, const std::vector<std::size_t> &high,
                  double ratio) {
    Windows w;
    w.chrom = chrom;
    w.sample.assign(chrom.size(), 100);
    w.control.assign(chrom.size(), 100);
    for (std::size_t i : high) w.sample[i] = static_cast<int>(100 * ratio);
    return w;
}

TEST(RatioAmplifiedStates, AddedOnlyForRunsAboveTheTopState) {
    copyhmm::GenomeLevels levels;
    levels.c0 = 1.0;
    levels.purity = 1.0;
    const std::vector<int> one(20, 0);
    std::vector<int> two(20, 0);
    for (std::size_t i = 10; i < 20; ++i) two[i] = 1;
    struct Case {
        const char *what;
        std::vector<int> chrom;
        std::vector<std::size_t> high;
        double ratio;
        std::vector<double> added;
    };
    const std::vector<Case> cases = {
        {"no window high", one, {}, 1.0, {}},
        {"a lone window at 20x", one, {5}, 20.0, {}},
        {"a run just above the top state", one, {5, 6, 7}, 5.5, {}},
        {"a run at 7x", one, {5, 6}, 7.0, {7.0}},
        {"a run at 15x", one, {5, 6, 7}, 15.0, {7.0, 10.0, 14.0}},
        {"a run at 100x", one, {5, 6}, 100.0, {7.0, 10.0, 14.0, 20.0, 28.0}},
        {"two high windows on two chromosomes", two, {9, 10}, 20.0, {}},
    };
    for (const Case &c : cases) {
        const Windows w = flat_with(c.chrom, c.high, c.ratio);
        std::vector<double> want(kDefaults.begin(), kDefaults.end() - 1);
        want.insert(want.end(), c.added.begin(), c.added.end());
        want.push_back(0.0);
        EXPECT_EQ(copyhmm::ratio_states_for_data(kDefaults, levels, w.chrom, w.sample, w.control),
                  want)
            << c.what;
    }
}

// A chromosome of 600 windows at depth 80 with a 1.5x gain and an 8-window amplification at
// 15x (30 copies at purity 1).
copyhmm::WindowTable with_amplification() {
    std::mt19937 rng(3u);
    copyhmm::WindowTable t;
    t.chrom_names = {"chr1"};
    t.chrom_first = {0, 600};
    for (int i = 0; i < 600; ++i) {
        const double K = i >= 300 && i < 308 ? 15.0 : i >= 400 ? 1.5 : 1.0;
        std::poisson_distribution<int> control(80), sample(80 * K);
        t.start.push_back(i * 1000);
        t.end.push_back(i * 1000 + 1000);
        t.sample.push_back(sample(rng));
        t.control.push_back(control(rng));
    }
    return t;
}

TEST(RatioAmplifiedStates, AFocalAmplificationIsCalledAtItsLevel) {
    const copyhmm::WindowTable t = with_amplification();
    copyhmm::Settings s;
    s.c0 = 1.0;
    s.purity = 1.0;
    const copyhmm::Segmentation g = segment(t, s);
    ASSERT_GT(g.plan.fit.K.size(), kDefaults.size());
    for (std::size_t i = 300; i < 308; ++i)
        EXPECT_EQ(copyhmm::copy_number(g.plan.fit, g.state[i]), 28) << "window " << i;
    EXPECT_EQ(copyhmm::copy_number(g.plan.fit, g.state[200]), 2);
    EXPECT_EQ(copyhmm::copy_number(g.plan.fit, g.state[500]), 3);

    // States the caller gives are used as they are: the run is then left at the top state.
    s.multipliers = kDefaults;
    const copyhmm::Segmentation given = segment(t, s);
    EXPECT_EQ(given.plan.fit.K, kDefaults);
    EXPECT_LT(copyhmm::copy_number(given.plan.fit, given.state[303]), 28);
}

}  // namespace
