// The ratio model on simulated genomes with known truth: the genome-wide levels (c0, purity,
// dispersion, the ladder rule) and the fit of one chromosome (first window, deletion, outlier).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "models/ratio/ratio_model.h"
#include "models/ratio/solutions.h"

namespace {

using copyhmm::RatioLevels;

struct Stretch {
    int windows;
    double K;  // tumour copy ratio
};

struct Genome {
    std::vector<std::int32_t> sample, control;
    std::vector<double> K, pos;
};

struct Simulation {
    double depth = 30, c0 = 1.2, purity = 1, dispersion = 0;  // dispersion: log-odds variance
    double deletion_level = 0.02;                             // mismapped reads in a deletion
    // Waves of one library alone (an unmatched control's batch, or the sample's): its depth
    // times 1 + amplitude w(t), w a sum of slow sinusoids scaled to [-1, 1], its own per library.
    double sample_wave = 0, control_wave = 0;
    std::uint64_t seed = 1;
};

// A slow wave in [-1, 1]: three sinusoids of periods 300 to 1500 windows, their phases by `phase`.
double library_wave(std::size_t t, double phase) {
    const double x = static_cast<double>(t);
    return (std::sin(x / 300.0 * 6.2832 + phase) + std::sin(x / 730.0 * 6.2832 + 2.0 * phase) +
            std::sin(x / 1500.0 * 6.2832 + 3.0 * phase)) / 3.0;
}

// Control ~ Poisson(depth b), sample ~ Binomial-share of the window total, b a smooth depth wave
// shared by both; with dispersion, each window's share is drawn from the model's beta law.
Genome simulate(const std::vector<Stretch> &runs, const Simulation &sim) {
    std::mt19937_64 rng(sim.seed);
    Genome g;
    for (const Stretch &run : runs)
        for (int i = 0; i < run.windows; ++i) g.K.push_back(run.K);
    const std::size_t n = g.K.size();
    for (std::size_t t = 0; t < n; ++t) {
        const double b = std::exp(0.3 * std::sin(t / 40.0) + 0.2 * std::sin(t / 7.0));
        double level = sim.purity * g.K[t] + 1 - sim.purity;
        if (g.K[t] == 0 && level < sim.deletion_level) level = sim.deletion_level;
        double mu_c = sim.depth * b, mu_s = sim.c0 * level * mu_c;
        if (sim.sample_wave != 0) mu_s *= 1 + sim.sample_wave * library_wave(t, 2.5);
        if (sim.control_wave != 0) mu_c *= 1 + sim.control_wave * library_wave(t, 1.0);
        std::poisson_distribution<int> total(mu_c + mu_s);
        const int N = total(rng);
        double p = mu_s / (mu_s + mu_c);
        if (sim.dispersion > 0) {
            std::gamma_distribution<double> ga(1 / (sim.dispersion * (1 - p))), gb(1 / (sim.dispersion * p));
            const double x = ga(rng), y = gb(rng);
            p = x / (x + y);
        }
        std::binomial_distribution<int> share(N, p);
        const int s = share(rng);
        g.sample.push_back(s);
        g.control.push_back(N - s);
        g.pos.push_back(0.1 * static_cast<double>(t));
    }
    return g;
}

RatioLevels levels_of(const Genome &g, std::optional<double> c0 = std::nullopt,
                      std::optional<double> purity = std::nullopt) {
    return copyhmm::estimate_ratio_levels(g.sample.size(), g.sample.data(), g.control.data(),
                                          copyhmm::ratio_model_multipliers(), c0, purity);
}

copyhmm::RatioChromosomeFit fit_of(const Genome &g, const RatioLevels &levels,
                                   std::FILE *trace = nullptr, int threads = 1) {
    const std::vector<double> K = copyhmm::ratio_model_multipliers();
    const int S = static_cast<int>(K.size());
    std::vector<double> p_mat(S * S, 0.2 / (S - 1)), weights(S, 0.0);
    for (int k = 0; k < S; ++k) p_mat[k + k * S] = 0;
    return copyhmm::fit_ratio_chromosome(static_cast<int>(g.sample.size()), g.sample.data(), g.control.data(),
                                         g.pos.data(), K, levels, 0.5, p_mat, weights, trace, threads);
}

double called_K(const copyhmm::RatioChromosomeFit &fit, std::size_t t) {
    return copyhmm::ratio_model_multipliers()[fit.state[t]];
}

int segments(const copyhmm::RatioChromosomeFit &fit) {
    int m = 1;
    for (std::size_t t = 1; t < fit.state.size(); ++t) m += fit.state[t] != fit.state[t - 1];
    return m;
}

// A genome of alternating runs: `normal` windows at 1 between events cycling through `events`.
std::vector<Stretch> layout(int repeats, int normal, const std::vector<Stretch> &events) {
    std::vector<Stretch> runs;
    for (int i = 0; i < repeats; ++i) {
        runs.push_back({normal, 1.0});
        runs.push_back(events[i % events.size()]);
    }
    runs.push_back({normal, 1.0});
    return runs;
}

TEST(RatioLevels, DispersionOfBetaBinomialCountsIsCalibrated) {
    for (const double v : {0.0, 0.02, 0.1}) {
        Simulation sim;
        sim.depth = 100;
        sim.dispersion = v;
        const Genome g = simulate(layout(10, 1500, {{500, 0.5}, {400, 1.5}}), sim);
        const RatioLevels lv = levels_of(g);
        // Genome-wide, and again on the chromosome.
        const double fitted = fit_of(g, lv).dispersion;
        if (v == 0) {
            EXPECT_LT(lv.dispersion, 0.002);
            EXPECT_LT(fitted, 0.002);
        } else {
            EXPECT_NEAR(lv.dispersion, v, 0.15 * v) << "true dispersion " << v;
            EXPECT_NEAR(fitted, v, 0.15 * v) << "true dispersion " << v;
        }
        EXPECT_NEAR(lv.c0, 1.2, 0.012) << "true dispersion " << v;
        EXPECT_EQ(lv.purity, 1.0);
    }
}

TEST(RatioLevels, PurityAndC0OfImpureTumours) {
    for (const double purity : {0.6, 0.3}) {
        Simulation sim;
        sim.depth = 100;
        sim.purity = purity;
        const Genome g = simulate(layout(12, 1200, {{400, 0.5}, {500, 1.5}, {300, 2.0}}), sim);
        const RatioLevels lv = levels_of(g);
        EXPECT_NEAR(lv.purity, purity, 0.03);
        EXPECT_NEAR(lv.c0, 1.2, 0.012) << "purity " << purity;
        EXPECT_TRUE(lv.purity_estimated);
        // A purity given is used as it is.
        EXPECT_EQ(levels_of(g, std::nullopt, purity).purity, purity);
    }
}

// Overdispersed counts (log-odds variance 0.2, as negative-binomial counts of size 10 in both
// libraries give at depth 100) of a pure tumour with many changes of level: the runs that span
// a change lie between levels, where an impure ladder of half the step has levels of its own.
TEST(RatioLevels, OverdispersedPureTumourWithManyChangesIsReadPure) {
    for (const std::uint64_t seed : {1, 2, 3}) {
        Simulation sim;
        sim.depth = 100;
        sim.dispersion = 0.2;
        sim.seed = seed;
        const Genome g = simulate(layout(60, 300, {{30, 1.5}, {250, 0.5}, {40, 2.0}, {200, 1.5}, {25, 0.5}, {150, 2.0}}), sim);
        const RatioLevels lv = levels_of(g);
        EXPECT_EQ(lv.purity, 1.0) << "seed " << seed;
        EXPECT_NEAR(lv.c0, 1.2, 0.012) << "seed " << seed;
    }
}

// Waves of one library that the other does not share (an unmatched control's batch, the
// sample's own) displace neighbouring runs together. Read with the dispersion of neighbouring
// halves, which such waves do not reach, a finer ladder placed levels in them: purity about
// half and c0 moved. A pure genome with gains and losses stays pure with c0 where it is.
TEST(RatioLevels, WavesOfOneLibraryDoNotHalveThePurity) {
    struct Case {
        const char *name;
        double sample_wave, control_wave;
        std::uint64_t seed;
    };
    const std::vector<Case> cases = {
        {"control's own wave", 0.0, 0.2, 3},
        {"control's own wave", 0.0, 0.2, 4},
        {"sample's and control's own waves", 0.2, 0.2, 1},
    };
    for (const Case &c : cases) {
        Simulation sim;
        sim.depth = 100;
        sim.sample_wave = c.sample_wave;
        sim.control_wave = c.control_wave;
        sim.seed = c.seed;
        const RatioLevels lv = levels_of(simulate(layout(5, 1200, {{400, 0.5}, {500, 1.5}, {300, 2.0}}), sim));
        EXPECT_EQ(lv.purity, 1.0) << c.name << ", seed " << c.seed;
        EXPECT_NEAR(lv.c0, 1.2, 0.03) << c.name << ", seed " << c.seed;
    }
}

TEST(RatioLevels, GivenC0AndPurityAreUsedAsGiven) {
    Simulation sim;
    sim.purity = 0.7;
    const Genome g = simulate(layout(6, 1500, {{400, 0.5}, {400, 2.0}}), sim);
    const RatioLevels both = levels_of(g, 1.25, 0.8);
    EXPECT_EQ(both.c0, 1.25);
    EXPECT_EQ(both.purity, 0.8);
    EXPECT_FALSE(both.c0_estimated);
    EXPECT_FALSE(both.purity_estimated);
    // With c0 given, the purity is still fitted to it.
    const RatioLevels c0_only = levels_of(g, 1.2);
    EXPECT_EQ(c0_only.c0, 1.2);
    EXPECT_NEAR(c0_only.purity, 0.7, 0.03);
    EXPECT_TRUE(c0_only.purity_estimated);
}

// Degenerate genomes give finite levels and a state for every window.
TEST(RatioLevels, DegenerateGenomesGiveFiniteLevels) {
    struct Case {
        const char *name;
        std::vector<std::int32_t> sample, control;
    };
    const std::vector<Case> cases = {
        {"no windows", {}, {}},
        {"one window", {12}, {10}},
        {"no informative window", {0, 0, 0}, {0, 0, 0}},
        {"sample reads only", std::vector<std::int32_t>(50, 7), std::vector<std::int32_t>(50, 0)},
        {"control reads only", std::vector<std::int32_t>(50, 0), std::vector<std::int32_t>(50, 9)},
        {"huge counts", std::vector<std::int32_t>(50, 2000000000), std::vector<std::int32_t>(50, 2000000000)},
    };
    for (const Case &c : cases) {
        const RatioLevels lv = copyhmm::estimate_ratio_levels(c.sample.size(), c.sample.data(), c.control.data(),
                                                              copyhmm::ratio_model_multipliers(), std::nullopt,
                                                              std::nullopt);
        EXPECT_TRUE(std::isfinite(lv.c0) && lv.c0 > 0) << c.name;
        EXPECT_TRUE(std::isfinite(lv.purity) && lv.purity > 0 && lv.purity <= 1) << c.name;
        EXPECT_TRUE(std::isfinite(lv.dispersion)) << c.name;
        Genome g{c.sample, c.control, {}, {}};
        for (std::size_t t = 0; t < c.sample.size(); ++t) g.pos.push_back(0.1 * static_cast<double>(t));
        EXPECT_EQ(fit_of(g, lv).state.size(), c.sample.size()) << c.name;
    }
}

TEST(RatioLevels, C0AtDepthFiveWithLossesIsUnbiased) {
    Simulation sim;
    sim.depth = 5;
    const Genome g = simulate(layout(40, 700, {{500, 0.5}, {300, 1.5}}), sim);
    const RatioLevels lv = levels_of(g);
    EXPECT_NEAR(lv.c0, 1.2, 0.012);
    EXPECT_EQ(lv.purity, 1.0);
}

// The ladder rule on pure genomes whose readings tie: a genome 77% gained by half is read as
// gained (the pure reading, with the 23% normal, ties with calling the gain normal at purity
// 2/3); when the levels are a factor of two apart, the commonest is normal.
TEST(RatioLevels, TiedLaddersFollowTheRule) {
    struct Case {
        const char *name;
        std::vector<Stretch> runs;
        double c0;
    };
    const std::vector<Case> cases = {
        {"77% gained by half", layout(10, 300, {{1000, 1.5}}), 1.2},
        {"60% at half the level of the rest", layout(10, 400, {{600, 0.5}}), 0.6},
    };
    for (const Case &c : cases) {
        Simulation sim;
        sim.depth = 50;
        const RatioLevels lv = levels_of(simulate(c.runs, sim));
        EXPECT_NEAR(lv.c0, c.c0, 0.01 * c.c0) << c.name;
        EXPECT_EQ(lv.purity, 1.0) << c.name;
    }
}

TEST(RatioLevels, HomozygousDeletionsDoNotMoveC0) {
    Simulation sim;
    const Genome g = simulate(layout(10, 1700, {{150, 0.0}, {150, 0.0}, {400, 0.5}}), sim);  // 5% deleted
    const RatioLevels lv = levels_of(g);
    EXPECT_NEAR(lv.c0, 1.2, 0.012);
    const copyhmm::RatioChromosomeFit fit = fit_of(g, lv);
    int deleted = 0, called = 0;
    for (std::size_t t = 0; t < g.K.size(); ++t) {
        deleted += g.K[t] == 0.0;
        called += g.K[t] == 0.0 && called_K(fit, t) == 0.0;
    }
    EXPECT_GT(deleted, 0);
    EXPECT_GE(called, deleted - 4);
}

// Windows with no sample reads against a well-covered control: chrY of a tumour that lost it
// against a male normal (pure), or of a female tumour against a male normal (at any purity).
// They belong to the deletion, and must not move c0 or purity.
TEST(RatioLevels, WindowsWithoutSampleReadsDoNotMoveTheLadder) {
    for (const double purity : {1.0, 0.7}) {
        Simulation sim;
        sim.depth = 100;
        sim.c0 = 1.0;
        sim.purity = purity;
        Genome g = simulate({{400, 1.0}, {400, 1.5}, {400, 1.0}, {400, 0.5}, {400, 1.0}, {100, 0.0}}, sim);
        for (std::size_t t = 2000; t < g.sample.size(); ++t) g.sample[t] = 0;
        const RatioLevels lv = levels_of(g);
        EXPECT_NEAR(lv.c0, 1.0, 0.01) << "purity " << purity;
        EXPECT_NEAR(lv.purity, purity, 0.01) << "purity " << purity;
        const copyhmm::RatioChromosomeFit fit = fit_of(g, lv);
        int right = 0;
        for (std::size_t t = 0; t < 2000; ++t) right += called_K(fit, t) == g.K[t];
        EXPECT_GE(right, 1960) << "purity " << purity;
    }
}

// Contigs of 50 windows at 1, a share of them holding one event of 5 to 20 windows at 0.5, 1.5
// or 2 anywhere in it: the events are shorter than a run, so nearly every run that holds one
// lies between two levels, and runs enough of those make a ladder of another step likelier.
std::vector<Stretch> short_contigs(int contigs, double events, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> length(5, 20), state(0, 2);
    const double K[] = {0.5, 1.5, 2.0};
    std::vector<Stretch> runs;
    for (int i = 0; i < contigs; ++i) {
        if (u(rng) >= events) {
            runs.push_back({50, 1.0});
            continue;
        }
        const int len = length(rng);
        const int first = std::uniform_int_distribution<int>(0, 50 - len)(rng);
        runs.push_back({first, 1.0});
        runs.push_back({len, K[state(rng)]});
        runs.push_back({50 - first - len, 1.0});
    }
    return runs;
}

TEST(RatioLevels, ManyEventsShorterThanARunDoNotMoveC0) {
    for (const std::uint64_t seed : {1, 2, 3}) {
        Simulation sim;
        sim.depth = 50;
        sim.c0 = 1.0;
        sim.seed = seed;
        const RatioLevels lv = levels_of(simulate(short_contigs(4000, 0.1, seed), sim));
        EXPECT_NEAR(lv.c0, 1.0, 0.01) << "seed " << seed;
        EXPECT_EQ(lv.purity, 1.0) << "seed " << seed;
    }
}

// Events of 5 to 20 windows at 0, 1, 3 and 4 copies on a tenth of a pure genome, between
// stretches at 2 copies: the interior runs hold the normal level only, so every purity ties
// there, and the pure fits drift to a ladder of half the step that the runs holding an event
// favour. The pure reading of the normal level is kept.
TEST(RatioLevels, EventsShorterThanARunLeaveThePurity) {
    for (const std::uint64_t seed : {1, 2}) {
        std::mt19937_64 rng(seed);
        std::uniform_int_distribution<int> length(5, 20), gap(60, 240), state(0, 3);
        const double K[] = {0.0, 0.5, 1.5, 2.0};
        std::vector<Stretch> runs;
        for (int windows = 0; windows < 30000;) {
            runs.push_back({gap(rng), 1.0});
            runs.push_back({length(rng), K[state(rng)]});
            windows += runs[runs.size() - 2].windows + runs.back().windows;
        }
        Simulation sim;
        sim.seed = seed;
        const RatioLevels lv = levels_of(simulate(runs, sim));
        EXPECT_EQ(lv.purity, 1.0) << "seed " << seed;
        EXPECT_NEAR(lv.c0, 1.2, 0.012) << "seed " << seed;
    }
}

// A whole-genome-doubled tumour at purity 0.6: 4 copies commonest, a fifth of the genome at 2,
// some at 3 and 6 copies (ploidy about 3.6). Calling the commonest level normal reads the
// 2-copy regions as 0 copies; the rule sets that reading aside as implausible.
std::vector<Stretch> doubled_genome() {
    std::vector<Stretch> runs;
    for (int i = 0; i < 6; ++i)
        for (const Stretch &r : std::vector<Stretch>{
                 {300, 2.0}, {150, 1.0}, {200, 2.0}, {60, 1.5}, {200, 2.0}, {60, 3.0}, {100, 2.0}, {100, 1.0}})
            runs.push_back(r);
    return runs;
}

const copyhmm::LevelSolution *solution_near(const RatioLevels &lv, double c0, double purity) {
    for (const copyhmm::LevelSolution &s : lv.solutions)
        if (std::fabs(s.c0 / c0 - 1) < 0.05 && std::fabs(s.purity - purity) < 0.05) return &s;
    return nullptr;
}

// Where the rule's first choice puts a large share of the genome at 0 copies, the plausible
// reading is taken and the other is listed after it with a warning; where the first choice is
// plausible (true homozygous deletions on 5% of the genome), it stands.
TEST(RatioSolutions, ImplausibleReadingsAreRankedBelowPlausibleOnes) {
    struct Case {
        const char *name;
        std::vector<Stretch> runs;
        double purity, c0, zero_share;
        bool warned;
        double depth = 30;
    };
    const std::vector<Case> cases = {
        {"doubled genome", doubled_genome(), 0.6, 1.2, 0.0, true},
        {"5% homozygous deletions", layout(10, 1700, {{150, 0.0}, {150, 0.0}, {400, 0.5}}), 1.0, 1.2,
         0.05, false},
        // A quarter of a pure genome at 0.555 of the rest (a normal of a pooled control gained
        // there): read at half its step, that level is 0 copies at purity 0.44; the coarser
        // reading calls it one copy at purity 0.89.
        {"a quarter at 0.555", layout(4, 1500, {{500, 0.555}}), 1.0, 1.2, 0.0, false, 100},
    };
    for (const Case &c : cases) {
        Simulation sim;
        sim.purity = c.purity;
        sim.depth = c.depth;
        const RatioLevels lv = levels_of(simulate(c.runs, sim));
        ASSERT_FALSE(lv.solutions.empty()) << c.name;
        const copyhmm::LevelSolution &chosen = lv.solutions.front();
        EXPECT_TRUE(chosen.chosen && chosen.plausible) << c.name;
        EXPECT_NEAR(lv.c0, c.c0, 0.05 * c.c0) << c.name;
        if (c.purity == 1.0 && c.zero_share == 0.0)
            EXPECT_NEAR(lv.purity, 0.89, 0.03) << c.name;
        else
            EXPECT_NEAR(lv.purity, c.purity, 0.05) << c.name;
        EXPECT_NEAR(chosen.c0, lv.c0, 1e-12) << c.name;
        EXPECT_NEAR(chosen.zero_share, c.zero_share, 0.01) << c.name;
        bool implausible_seen = false;
        for (std::size_t i = 1; i < lv.solutions.size(); ++i) {
            EXPECT_FALSE(lv.solutions[i].chosen) << c.name;
            if (!lv.solutions[i].plausible) implausible_seen = true;
            else EXPECT_FALSE(implausible_seen) << c.name << ": a plausible solution after an implausible one";
        }
        EXPECT_EQ(!lv.warnings.empty(), c.warned) << c.name;
        if (c.warned) EXPECT_NE(lv.warnings.front().find("0 copies"), std::string::npos) << lv.warnings.front();
    }
}

// Changes in half the tumour's cells at purity 0.7 lie on the odd rungs of the ladder read at
// purity 0.35, whose 0 copies are then the long one-copy losses: that reading gives way to the
// coarser one. A tumour at purity 0.35 with short homozygous deletions keeps its reading.
TEST(RatioLevels, LongStretchesAtZeroCopiesGiveWayToTheCoarserReading) {
    struct Case {
        const char *name;
        std::vector<Stretch> runs;
        double purity;
    };
    const std::vector<Case> cases = {
        {"subclonal changes at purity 0.7",
         layout(12, 600, {{300, 0.5}, {300, 1.25}, {300, 0.75}, {300, 1.5}, {200, 1.25}, {200, 0.75}}),
         0.7},
        {"short homozygous deletions at purity 0.35",
         layout(12, 600, {{300, 0.5}, {20, 0.0}, {300, 1.5}, {20, 0.0}}), 0.35},
    };
    for (const Case &c : cases) {
        Simulation sim;
        sim.purity = c.purity;
        const RatioLevels lv = levels_of(simulate(c.runs, sim));
        EXPECT_NEAR(lv.purity, c.purity, 0.05) << c.name;
        EXPECT_NEAR(lv.c0, 1.2, 0.03 * 1.2) << c.name;
    }
}

// With ploidy given, the solution of the nearest ploidy is taken, whatever the rule prefers,
// and the true reading of the doubled genome is among the solutions to take.
TEST(RatioSolutions, GivenPloidyTakesTheNearestSolution) {
    Simulation sim;
    sim.purity = 0.6;
    const Genome g = simulate(doubled_genome(), sim);
    const RatioLevels rule = levels_of(g);
    ASSERT_NE(solution_near(rule, 1.2, 0.6), nullptr);
    for (const double ploidy : {1.5, 3.6, 5.0}) {
        const RatioLevels lv = copyhmm::estimate_ratio_levels(
            g.sample.size(), g.sample.data(), g.control.data(), copyhmm::ratio_model_multipliers(),
            std::nullopt, std::nullopt, ploidy);
        double nearest = INFINITY;
        for (const copyhmm::LevelSolution &s : rule.solutions)
            nearest = std::min(nearest, std::fabs(s.ploidy - ploidy));
        EXPECT_NEAR(std::fabs(lv.solutions.front().ploidy - ploidy), nearest, 0.05) << ploidy;
        EXPECT_TRUE(lv.solutions.front().chosen);
    }
}

// The warnings on small tables of solutions (the chosen first): another solution is named when
// it is as likely within the margin, of another ploidy, and calls clearly more windows normal,
// and only when the rule chose; an estimated purity at the edge of its range is named.
TEST(RatioSolutions, WarningsNameACloseAlternativeAndAPurityAtItsEdge) {
    using copyhmm::LevelSolution;
    const LevelSolution chosen{1.2, 0.6, 3.6, 0.0, 0.25, -100.0, true, true};
    const LevelSolution close{1.9, 0.36, 1.6, 0.25, 0.55, -101.0, false, false};
    struct Case {
        const char *name;
        LevelSolution chosen, other;
        bool rule_chose, purity_estimated;
        std::vector<std::string> said;  // a piece of each warning, in order
    };
    const auto with = [](LevelSolution s, double ploidy, double normal, double loglik) {
        s.ploidy = ploidy;
        s.normal_share = normal;
        s.log_likelihood = loglik;
        return s;
    };
    LevelSolution at_edge = chosen;
    at_edge.purity = 0.055;
    const std::vector<Case> cases = {
        {"close and implausible", chosen, close, true, true, {"ploidy 1.60; it puts 25.0% of the windows at 0 copies"}},
        {"close and plausible", chosen, with(chosen, 2.6, 0.4, -103.0), true, true, {"another (c0 1.2"}},
        {"less likely than the margin", chosen, with(close, 1.6, 0.55, -106.0), true, true, {}},
        {"of about the same ploidy", chosen, with(close, 3.3, 0.55, -100.0), true, true, {}},
        {"about as much normal", chosen, with(close, 1.6, 0.3, -100.0), true, true, {}},
        {"ploidy given", chosen, close, false, true, {}},
        {"purity at its edge", at_edge, with(close, 1.6, 0.55, -200.0), true, true, {"purity was read at 0.055"}},
        {"purity given at the edge", at_edge, with(close, 1.6, 0.55, -200.0), true, false, {}},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> w =
            copyhmm::solution_warnings({c.chosen, c.other}, 5.0, c.rule_chose, c.purity_estimated);
        ASSERT_EQ(w.size(), c.said.size()) << c.name;
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NE(w[i].find(c.said[i]), std::string::npos) << c.name << ": " << w[i];
    }
}

TEST(RatioChromosomeFit, FirstWindowTakesTheStateItsDataSupport) {
    for (const double K : {0.5, 2.0}) {
        Simulation sim;
        sim.depth = 20;
        const Genome g = simulate({{150, K}, {2000, 1.0}, {300, 1.5}, {1000, 1.0}}, sim);
        const copyhmm::RatioChromosomeFit fit = fit_of(g, levels_of(g));
        EXPECT_EQ(called_K(fit, 0), K);
        EXPECT_EQ(segments(fit), 4) << "first run at " << K;
    }
}

TEST(RatioChromosomeFit, SingleOutlierWindowIsNoSegment) {
    Simulation sim;
    sim.depth = 50;
    Genome g = simulate({{1500, 1.0}, {400, 1.5}, {1500, 1.0}}, sim);
    for (const std::size_t t : {700, 1200, 2500}) g.sample[t] *= 4;
    g.sample[2000] = 0;
    const copyhmm::RatioChromosomeFit fit = fit_of(g, levels_of(g));
    EXPECT_EQ(segments(fit), 3);
    for (const std::size_t t : {700, 1200, 2000, 2500}) EXPECT_EQ(called_K(fit, t), 1.0) << "window " << t;
    EXPECT_FALSE(fit.at_cap);
    EXPECT_GT(fit.n_iter, 0);
}

// The gain that ends a fit grows with the chromosome, so that the rounds do not: a chromosome
// twenty times as long, of the same layout repeated, is fitted in no more rounds, with calls as
// good.
TEST(RatioChromosomeFit, LongerChromosomeTakesNoMoreRounds) {
    Simulation sim;
    sim.depth = 10;
    sim.dispersion = 0.02;
    const std::vector<Stretch> events = {{80, 0.5}, {60, 2.0}, {100, 1.5}, {40, 0.0}};
    int rounds[2];
    for (const int repeats : {24, 480}) {
        const Genome g = simulate(layout(repeats, 400, events), sim);
        const copyhmm::RatioChromosomeFit fit = fit_of(g, levels_of(g));
        std::size_t right = 0;
        for (std::size_t t = 0; t < g.K.size(); ++t) right += called_K(fit, t) == g.K[t];
        EXPECT_GT(static_cast<double>(right) / static_cast<double>(g.K.size()), 0.99) << repeats << " repeats";
        EXPECT_FALSE(fit.at_cap);
        rounds[repeats == 480] = fit.n_iter;
    }
    EXPECT_LE(rounds[1], rounds[0]);
}

}  // namespace

// The fit and its trace, bit for bit, whatever the number of threads, over more windows than
// one block of the expectations: on evenly spaced windows (a transition matrix per distinct
// gap) and on irregular ones (too many distinct gaps for a table: a matrix formed per gap).
TEST(RatioChromosomeFit, ThreadsChangeNoBit) {
    Simulation sim;
    sim.depth = 40;
    sim.dispersion = 0.02;
    Genome g = simulate(layout(20, 400, {{80, 0.5}, {60, 2.0}, {40, 0.0}}), sim);
    ASSERT_GT(g.pos.size(), 2u * 4096);
    for (const bool irregular : {false, true}) {
        if (irregular)
            for (std::size_t t = 1; t < g.pos.size(); ++t) g.pos[t] = g.pos[t - 1] + 0.05 * static_cast<double>(1 + t % 1997);
        const RatioLevels lv = levels_of(g);
        std::string first_trace;
        copyhmm::RatioChromosomeFit first;
        for (const int threads : {1, 2, 5}) {
            std::FILE *trace = std::tmpfile();
            ASSERT_NE(trace, nullptr);
            const copyhmm::RatioChromosomeFit fit = fit_of(g, lv, trace, threads);
            std::string text(static_cast<std::size_t>(std::ftell(trace)), '\0');
            std::rewind(trace);
            ASSERT_EQ(std::fread(&text[0], 1, text.size(), trace), text.size());
            std::fclose(trace);
            if (threads == 1) {
                first = fit;
                first_trace = text;
                EXPECT_GT(first.n_iter, 1);
                continue;
            }
            SCOPED_TRACE(std::string(irregular ? "irregular" : "even") + " windows, " + std::to_string(threads) + " threads");
            EXPECT_EQ(fit.state, first.state);
            EXPECT_EQ(fit.n_iter, first.n_iter);
            for (const auto &pair : {std::make_pair(fit.r, first.r), std::make_pair(fit.dispersion, first.dispersion),
                                     std::make_pair(fit.log_likelihood, first.log_likelihood)})
                EXPECT_EQ(std::memcmp(&pair.first, &pair.second, sizeof(double)), 0);
            ASSERT_EQ(fit.p_mat.size(), first.p_mat.size());
            EXPECT_EQ(std::memcmp(fit.p_mat.data(), first.p_mat.data(), fit.p_mat.size() * sizeof(double)), 0);
            EXPECT_EQ(text, first_trace);
        }
    }
}

// Each window's posterior of its called state is a probability, near 1 on clean counts and well
// below it where a weak change leaves the call in doubt, the same bits on any number of threads.
TEST(RatioModel, PosteriorsOfTheCallsAreHighOnCleanCountsAndLowerAtAWeakChange) {
    const std::vector<Stretch> runs = {{300, 1.0}, {100, 1.5}, {300, 1.0}};
    Simulation clean;
    Simulation weak;
    weak.depth = 4;
    weak.purity = 0.3;
    weak.seed = 3;
    double mean[2];
    for (int i = 0; i < 2; ++i) {
        const Simulation &sim = i == 0 ? clean : weak;
        const Genome g = simulate(runs, sim);
        const RatioLevels levels = levels_of(g, sim.c0, sim.purity);
        const copyhmm::RatioChromosomeFit fit = fit_of(g, levels);
        ASSERT_EQ(fit.posterior.size(), g.sample.size());
        for (double p : fit.posterior) ASSERT_TRUE(p >= 0.0 && p <= 1.0) << p;
        double sum = 0.0;
        for (std::size_t t = 300; t < 400; ++t) sum += fit.posterior[t];
        mean[i] = sum / 100;
        const copyhmm::RatioChromosomeFit threaded = fit_of(g, levels, nullptr, 4);
        EXPECT_EQ(threaded.state, fit.state);
        EXPECT_EQ(std::memcmp(threaded.posterior.data(), fit.posterior.data(),
                              fit.posterior.size() * sizeof(double)), 0);

        // Formed anew at the fit's final values, the decoded states' posteriors are the fit's
        // own, bit for bit; every state asked for, each window's posteriors sum to 1.
        const std::vector<double> K = copyhmm::ratio_model_multipliers();
        RatioLevels final_levels = levels;
        final_levels.dispersion = fit.dispersion;
        const int n = static_cast<int>(g.sample.size());
        const auto posteriors = [&](const std::vector<int> &state, int threads) {
            return copyhmm::ratio_state_posteriors(n, g.sample.data(), g.control.data(),
                                                   g.pos.data(), K, final_levels, fit.r,
                                                   fit.p_mat, state.data(), threads);
        };
        for (int threads : {1, 3}) {
            const std::vector<double> again = posteriors(fit.state, threads);
            EXPECT_EQ(std::memcmp(again.data(), fit.posterior.data(), n * sizeof(double)), 0)
                << threads;
        }
        std::vector<double> total(n, 0.0);
        for (std::size_t k = 0; k < K.size(); ++k) {
            const std::vector<double> p = posteriors(std::vector<int>(n, static_cast<int>(k)), 1);
            for (int t = 0; t < n; ++t) total[t] += p[t];
        }
        for (int t = 0; t < n; ++t) ASSERT_NEAR(total[t], 1.0, 1e-12) << t;
    }
    EXPECT_GT(mean[0], 0.99);
    EXPECT_LT(mean[1], 0.9);
}

// A tumour (depth 100, pure) against the sum of five normals of depths 0.4x to 2.5x (c0 about
// 0.16), every library with a batch wave of its own: 1 + 0.2 w(t), w a sum of three sinusoids
// of random periods (150 to 1500 windows) and phases, scaled to [-1, 1].
Genome pooled_panel(const std::vector<Stretch> &runs, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    Genome g;
    for (const Stretch &run : runs)
        for (int i = 0; i < run.windows; ++i) g.K.push_back(run.K);
    const std::size_t n = g.K.size();
    const auto wave = [&] {
        std::uniform_real_distribution<double> period(150.0, 1500.0), phase(0.0, 6.2832);
        std::vector<double> w(n, 0.0);
        for (int k = 0; k < 3; ++k) {
            const double p = period(rng), f = phase(rng);
            for (std::size_t t = 0; t < n; ++t) w[t] += std::sin(6.2832 * static_cast<double>(t) / p + f);
        }
        double top = 0.0;
        for (double x : w) top = std::max(top, std::fabs(x));
        for (double &x : w) x = 1.0 + 0.2 * x / top;
        return w;
    };
    const std::vector<double> tumour = wave();
    std::vector<double> control_mean(n, 0.0);
    for (double depth : {40.0, 80.0, 100.0, 150.0, 250.0}) {
        const std::vector<double> w = wave();
        for (std::size_t t = 0; t < n; ++t) control_mean[t] += depth * w[t];
    }
    for (std::size_t t = 0; t < n; ++t) {
        std::poisson_distribution<int> s(100.0 * tumour[t] * g.K[t]), c(control_mean[t]);
        g.sample.push_back(s(rng));
        g.control.push_back(c(rng));
        g.pos.push_back(0.1 * static_cast<double>(t));
    }
    return g;
}

// Against a deep pooled control the runs are short (few windows give a run its counting
// variance), and a finer ladder's levels in the waves can leave its residuals' lag-1
// correlation below its threshold: read with the dispersion held, seed 3 was read at purity
// 0.50, seed 5 at 0.55 with c0 0.127. The runs' dispersion about that reading's levels exceeds
// the neighbour estimate by more than half a run's counting variance, so they are read again
// with it fitted.
TEST(RatioLevels, DeepPooledControlKeepsThePurity) {
    for (std::uint64_t seed : {3, 5}) {
        const RatioLevels lv =
            levels_of(pooled_panel(layout(10, 1200, {{400, 0.5}, {800, 1.5}, {300, 2.0}}), seed));
        EXPECT_EQ(lv.purity, 1.0) << "seed " << seed;
        EXPECT_NEAR(lv.c0, 100.0 / 620.0, 0.005) << "seed " << seed;
    }
}
