// Coordinates handed to the fits: the same windows anywhere on a chromosome give the same
// positions and the same calls, up to the table's largest coordinate, 2^53.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pipeline/coordinates.h"
#include "pipeline/pipeline.h"

namespace {

// Checks that calls depend on the layout of the windows and not on their absolute place, by
// shifting one layout and comparing exactly. One test calls the unit and position helpers
// directly; the other builds the same counts at two origins and runs planning, fitting and segment
// collection for two models. Up to 2^53 every whole number is exact as a double, so the shift
// itself rounds nothing.
constexpr std::int64_t kTop = std::int64_t(1) << 53;

// 2000 windows of one base from `origin`, the second half gained 1.5-fold; Poisson, depth 80.
copyhmm::WindowTable step_at_half(std::int64_t origin) {
    // The fixed seed makes the counts the same for every origin, so two tables differ in
    // coordinates alone.
    std::mt19937 rng(11u);
    copyhmm::WindowTable t;
    t.chrom_names = {"a"};
    t.chrom_first = {0, 2000};
    for (int i = 0; i < 2000; ++i) {
        std::poisson_distribution<int> control(80), sample(i < 1000 ? 80 : 120);
        t.start.push_back(origin + i);
        t.end.push_back(origin + i + 1);
        t.sample.push_back(sample(rng));
        t.control.push_back(control(rng));
    }
    return t;
}

std::vector<int> states(const copyhmm::WindowTable &t, copyhmm::Model model) {
    copyhmm::Settings s;
    s.model = model;
    copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
    std::vector<copyhmm::ChromosomeFit> fits;
    for (const copyhmm::ChromosomeJob &job : plan.jobs)
        fits.push_back(copyhmm::fit_job(plan.fit, job, "/dev/null"));
    // The plan is moved only here because the loop above still reads its jobs; the fits stay in
    // job order.
    return copyhmm::collect_segments(t, std::move(plan), std::move(fits)).state;
}

TEST(Coordinates, PositionsAndUnitDoNotDependOnWhereTheWindowsLie) {
    const std::vector<double> start = {0, 1, 2, 4}, end = {1, 2, 3, 5};
    const std::vector<int> chrom(4, 1);
    // The last end is origin + 5, so kTop - 5 puts it exactly on 2^53.
    for (const double origin : {0.0, 1e9, double(kTop - 8), double(kTop - 5)}) {
        std::vector<double> s = start, e = end, pos(4);
        for (int i = 0; i < 4; ++i) {
            s[i] += origin;
            e[i] += origin;
        }
        const double unit = copyhmm::coordinate_unit(4, chrom.data(), s.data(), e.data());
        EXPECT_EQ(unit, 10.0) << "origin " << origin;
        copyhmm::window_positions(4, s.data(), e.data(), unit, pos.data());
        EXPECT_EQ(pos, (std::vector<double>{0.0, 0.1, 0.2, 0.4})) << "origin " << origin;
    }
}

TEST(Coordinates, WindowsNearTheLargestCoordinateAreCalledAsAnywhereElse) {
    for (const copyhmm::Model model : {copyhmm::Model::ratio, copyhmm::Model::specified}) {
        const std::vector<int> low = states(step_at_half(0), model);
        const std::vector<int> high = states(step_at_half(kTop - 3000), model);
        EXPECT_EQ(low, high) << copyhmm::model_name(model);
    }
}

}  // namespace
