// The merge of weak segments after the fits: the genome's block noise read from its residuals,
// a short wave of one library merged where the noise is correlated and kept where it is not,
// a real event of the same length and a larger step kept, and the step switched off or absent
// (the specified model) leaving the decoded states as they are; the noise and the merge the same
// on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "models/ratio/ratio_model.h"
#include "models/ratio/weak_segments.h"
#include "pipeline/pipeline.h"

namespace {

constexpr int kChromosomes = 3, kWindows = 2000, kDepth = 2000;
// Where the fixture puts its short run of windows, and how long it is.
constexpr int kRunFirst = 900, kRunWindows = 20;

// Normal draws from a generator of exactly specified output (Box-Muller), so that every
// standard library draws the same fixture.
class Normals {
public:
    explicit Normals(std::uint64_t seed) : rng_(seed) {}
    double next() {
        const double u1 = (static_cast<double>(rng_() >> 11) + 0.5) * 0x1p-53;
        const double u2 = static_cast<double>(rng_() >> 11) * 0x1p-53;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::mt19937_64 rng_;
};

// A genome's log2 ratios: noise of standard deviation 0.15 on every chromosome, an AR(1) of lag-1
// correlation phi (0: independent windows); over the run of chromosome 1 the noise is shifted so
// that the run's mean is `step` exactly, whatever the draws.
struct Genome {
    std::vector<int> chrom;
    std::vector<double> log2_ratio;
};

Genome genome_of(double phi, double step, std::uint64_t seed) {
    Normals z(seed);
    Genome g;
    const double sd = 0.15, innovation = sd * std::sqrt(1.0 - phi * phi);
    for (int c = 0; c < kChromosomes; ++c) {
        double e = sd * z.next();
        for (int i = 0; i < kWindows; ++i) {
            if (i > 0) e = phi * e + innovation * z.next();
            g.chrom.push_back(c);
            g.log2_ratio.push_back(e);
        }
    }
    double sum = 0.0;
    for (int i = kRunFirst; i < kRunFirst + kRunWindows; ++i) sum += g.log2_ratio[kWindows + i];
    for (int i = kRunFirst; i < kRunFirst + kRunWindows; ++i)
        g.log2_ratio[kWindows + i] += step - sum / kRunWindows;
    return g;
}

// The states the fits would decode: normal (1) everywhere but the run, called `run_state`.
std::vector<int> decoded(int run_state) {
    std::vector<int> state(static_cast<std::size_t>(kChromosomes) * kWindows, 1);
    for (int i = kRunFirst; i < kRunFirst + kRunWindows; ++i) state[kWindows + i] = run_state;
    return state;
}

TEST(BlockNoise, ReadsTheCorrelationOfTheResidualsFromTheGenome) {
    // The variance of a block's mean against the independent windows' 1 / length: about 1 for
    // independent windows, near (1 + phi) / (1 - phi) = 19 for long blocks of an AR(1) of 0.9.
    for (const double phi : {0.0, 0.9}) {
        const Genome g = genome_of(phi, 0.0, 11);
        const std::vector<int> state = decoded(1);
        const copyhmm::BlockNoise noise = copyhmm::measure_block_noise(
            g.chrom.size(), g.chrom.data(), state.data(), g.log2_ratio.data());
        ASSERT_FALSE(noise.empty());
        EXPECT_EQ(noise.length.front(), 1.0);
        const double inflation = 64.0 * noise.of_mean(64.0) / noise.of_mean(1.0);
        SCOPED_TRACE("phi " + std::to_string(phi) + ", inflation at 64 windows " +
                     std::to_string(inflation));
        if (phi == 0.0) {
            EXPECT_NEAR(inflation, 1.0, 0.35);
        } else {
            EXPECT_GT(inflation, 10.0);
            EXPECT_LT(inflation, 25.0);
        }
        // Between the measured lengths the variance falls on the log-log line through them.
        EXPECT_LT(noise.of_mean(48.0), noise.of_mean(32.0));
        EXPECT_GT(noise.of_mean(48.0), noise.of_mean(64.0));
    }
}

TEST(BlockNoise, IsTheSameOnAnyNumberOfThreads) {
    // A genome long enough that its residuals' medians are selected over threads: three states
    // in runs, one state holding most windows, and a chromosome shorter than the longest blocks
    // between two long ones, so that the threads' parts of the blocks start on any of them; the
    // noise and the merged states as on one thread.
    Normals z(21);
    const std::size_t n = 300000;
    std::vector<int> chrom(n), state(n);
    std::vector<double> log2_ratio(n);
    double e = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        chrom[i] = i < n / 3 ? 0 : i < n / 3 + 700 ? 1 : 2;
        state[i] = (i / 5000) % 7 == 3 ? 2 : ((i / 3000) % 11 == 5 ? 0 : 1);
        e = 0.8 * e + 0.09 * z.next();
        log2_ratio[i] = (state[i] - 1) * 0.58 + e;
    }
    const copyhmm::BlockNoise one = copyhmm::measure_block_noise(n, chrom.data(), state.data(), log2_ratio.data(), 1);
    ASSERT_FALSE(one.empty());
    std::vector<int> merged_one = state;
    copyhmm::merge_weak_segments(n, chrom.data(), log2_ratio.data(), merged_one.data(), 1);
    for (const int threads : {2, 4, 7}) {
        const copyhmm::BlockNoise many =
            copyhmm::measure_block_noise(n, chrom.data(), state.data(), log2_ratio.data(), threads);
        EXPECT_EQ(many.length, one.length) << threads << " threads";
        EXPECT_EQ(many.variance, one.variance) << threads << " threads";
        std::vector<int> merged = state;
        copyhmm::merge_weak_segments(n, chrom.data(), log2_ratio.data(), merged.data(), threads);
        EXPECT_EQ(merged, merged_one) << threads << " threads";
    }
}

TEST(MergeWeakSegments, MergesAShortWaveOfCorrelatedNoiseAndKeepsARealStep) {
    // One run of 20 windows called a gain: a wave of 0.15 in correlated noise does not stand
    // against the noise of 20 windows' mean, the same wave in independent noise does, and so
    // does a real event of a larger step.
    struct Case {
        const char *what;
        double phi, step;
        bool kept;
    };
    const Case cases[] = {
        {"wave in correlated noise", 0.9, 0.15, false},
        {"wave in independent noise", 0.0, 0.15, true},
        {"event in correlated noise", 0.9, 0.8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
            const Genome g = genome_of(c.phi, c.step, seed);
            std::vector<int> state = decoded(2);
            const std::size_t undone = copyhmm::merge_weak_segments(
                g.chrom.size(), g.chrom.data(), g.log2_ratio.data(), state.data());
            EXPECT_EQ(undone, c.kept ? 0u : 2u) << "seed " << seed;
            EXPECT_EQ(state, decoded(c.kept ? 2 : 1)) << "seed " << seed;
        }
    }
}

TEST(MergeWeakSegments, TheShorterSegmentTakesTheLongerOnesState) {
    // A weak change between a long run and a short one at the end of a chromosome: the short
    // run is relabelled, never the long one.
    Genome g = genome_of(0.9, 0.0, 4);
    std::vector<int> state = decoded(1);
    for (int i = kWindows - 30; i < kWindows; ++i) state[i] = 2;
    copyhmm::merge_weak_segments(g.chrom.size(), g.chrom.data(), g.log2_ratio.data(),
                                 state.data());
    EXPECT_EQ(state, decoded(1));
}

// The fixture as the pipeline takes it: counts whose log2 ratios are the genome's (control
// kDepth, c0 1), the decoded states as the jobs' fits.
struct Fitted {
    copyhmm::GenomePlan plan;
    std::vector<copyhmm::ChromosomeFit> fits;
};

Fitted fitted(const Genome &g, const std::vector<int> &state, copyhmm::Model model) {
    Fitted f;
    f.plan.fit.model = model;
    f.plan.fit.K = copyhmm::ratio_model_multipliers();
    f.plan.fit.c0 = 1.0;
    for (int c = 0; c < kChromosomes; ++c) {
        copyhmm::ChromosomeJob job;
        job.chrom = static_cast<std::size_t>(c);
        copyhmm::ChromosomeFit fit;
        for (int i = 0; i < kWindows; ++i) {
            const std::size_t at = static_cast<std::size_t>(c) * kWindows + i;
            job.window.push_back(at);
            job.control.push_back(kDepth);
            job.sample.push_back(static_cast<std::int32_t>(
                std::lround(kDepth * std::exp2(g.log2_ratio[at]))));
            fit.state.push_back(state[at]);
        }
        f.plan.jobs.push_back(std::move(job));
        f.fits.push_back(std::move(fit));
    }
    return f;
}

TEST(ReviseStates, MergesThroughThePipelineUnlessSwitchedOffOrTheModelHasNoRevision) {
    const Genome g = genome_of(0.9, 0.2, 3);
    struct Case {
        const char *what;
        copyhmm::Model model;
        bool merge;
        int run_state_after;
    };
    const Case cases[] = {
        {"ratio model", copyhmm::Model::ratio, true, 1},
        {"ratio model, merge switched off", copyhmm::Model::ratio, false, 2},
        {"specified model", copyhmm::Model::specified, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> state = decoded(2);
        state[kWindows + 5] = -1;  // a masked window stays masked
        Fitted f = fitted(g, state, c.model);
        f.plan.merge_weak_segments = c.merge;
        const std::size_t undone = copyhmm::revise_states(f.plan, f.fits);
        std::vector<int> want = decoded(c.run_state_after);
        want[kWindows + 5] = -1;
        std::vector<int> got;
        for (const copyhmm::ChromosomeFit &fit : f.fits)
            got.insert(got.end(), fit.state.begin(), fit.state.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(undone, c.run_state_after == 1 ? 2u : 0u);
    }
}

}  // namespace
