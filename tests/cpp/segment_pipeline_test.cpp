// The genome pipeline: settings refused by name, the plan's jobs, the first window of a
// chromosome, segments across dropped windows, and the output formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "output/formats.h"
#include "pipeline/pipeline.h"

namespace {

using copyhmm::Model;

// Two chromosomes: "a" of n windows of 1 kb with a 1.5-fold gain in [gain_from, n), and "b" of
// 40 windows, the tenth without reads. Counts are Poisson, depth 80.
copyhmm::WindowTable two_chromosomes(int n, int gain_from) {
    std::mt19937 rng(7u);
    copyhmm::WindowTable t;
    t.chrom_names = {"a", "b"};
    t.chrom_first = {0, static_cast<std::size_t>(n), static_cast<std::size_t>(n) + 40};
    for (int i = 0; i < n + 40; ++i) {
        const bool in_a = i < n;
        const double K = in_a && i >= gain_from ? 1.5 : 1.0;
        std::poisson_distribution<int> control(80), sample(80 * K);
        const std::int64_t at = in_a ? i : i - n;
        t.start.push_back(at * 1000);
        t.end.push_back(at * 1000 + 1000);
        const bool empty = !in_a && i - n == 9;
        t.sample.push_back(empty ? 0 : sample(rng));
        t.control.push_back(empty ? 0 : control(rng));
    }
    return t;
}

copyhmm::Segmentation segment(const copyhmm::WindowTable &t, const copyhmm::Settings &s) {
    copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
    std::vector<copyhmm::ChromosomeFit> fits;
    for (const copyhmm::ChromosomeJob &job : plan.jobs)
        fits.push_back(copyhmm::fit_job(plan.fit, job, "/dev/null"));
    return copyhmm::collect_segments(t, std::move(plan), std::move(fits));
}

std::string written(const char *format, const copyhmm::WindowTable &t,
                    const copyhmm::Segmentation &g) {
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    copyhmm::output_format(format)->write(out, "s1", t, g);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST(PlanGenome, RefusesUnusableSettingsNamingThem) {
    const copyhmm::WindowTable t = two_chromosomes(60, 30);
    struct Case {
        const char *setting;
        void (*change)(copyhmm::Settings &);
    };
    const Case cases[] = {
        {"states", [](copyhmm::Settings &s) { s.multipliers = {1.0}; }},
        {"states", [](copyhmm::Settings &s) { s.multipliers = {0.5, 1.0, 1.5, 1.5}; }},
        {"states", [](copyhmm::Settings &s) { s.multipliers = {1.0, 0.5}; }},
        {"states", [](copyhmm::Settings &s) { s.multipliers = {0.5, 1.0, -1.0}; }},
        {"c0", [](copyhmm::Settings &s) { s.c0 = 0.0; }},
        {"purity", [](copyhmm::Settings &s) { s.purity = 1.5; }},
        {"purity", [](copyhmm::Settings &s) { s.purity = 0.5; }},  // the specified model
        {"alpha", [](copyhmm::Settings &s) { s.alpha = 1e6; }},
        {"r", [](copyhmm::Settings &s) { s.r = 0.0; }},
        {"r", [](copyhmm::Settings &s) { s.r = 2.0; }},
        {"p_mat", [](copyhmm::Settings &s) { s.p_mat.assign(16, 0.0); }},
        {"p_mat", [](copyhmm::Settings &s) { s.p_mat.assign(9, 0.1); }},
        {"p_mat", [](copyhmm::Settings &s) { s.p_mat.assign(16, 0.4); }},  // rows sum to 1.2
        {"weights", [](copyhmm::Settings &s) { s.weights = {0, 0, -1, 0}; }},
    };
    for (const Case &c : cases) {
        copyhmm::Settings s;
        s.model = Model::specified;
        c.change(s);
        try {
            copyhmm::plan_genome(t, s);
            ADD_FAILURE() << c.setting << ": accepted";
        } catch (const copyhmm::SettingsError &e) {
            EXPECT_EQ(e.setting(), c.setting) << e.what();
        }
    }
}

TEST(PlanGenome, DropsWindowsWithoutReadsAndRefusesATableOfThemOnly) {
    copyhmm::WindowTable t = two_chromosomes(60, 30);
    copyhmm::Settings s;
    s.model = Model::specified;
    const copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
    ASSERT_EQ(plan.jobs.size(), 2u);
    EXPECT_EQ(plan.n_informative, t.size() - 1);
    EXPECT_EQ(plan.jobs[1].window.size(), 39u);
    EXPECT_EQ(plan.jobs[1].window[9], 60u + 10u);
    EXPECT_EQ(plan.informative[60 + 9], 0);
    EXPECT_EQ(plan.jobs[0].pos[0], 0.0);

    for (std::size_t i = 0; i < t.size(); ++i) {
        t.sample[i] = i % 2 == 0 ? 0 : 5;
        t.control[i] = i % 2 == 0 ? 5 : 0;
    }
    for (const Model model : {Model::ratio, Model::specified}) {
        s.model = model;
        EXPECT_THROW(copyhmm::plan_genome(t, s), copyhmm::PlanError) << "no window of both";
    }
    for (std::size_t i = 0; i < t.size(); ++i) t.sample[i] = t.control[i] = 0;
    EXPECT_THROW(copyhmm::plan_genome(t, s), copyhmm::PlanError);
}

TEST(SpecifiedModel, FirstWindowTakesTheStateOfItsNeighbourhood) {
    // Chromosome "a" is gained from its first window on.
    const copyhmm::WindowTable t = two_chromosomes(80, 0);
    copyhmm::Settings s;
    s.model = Model::specified;
    s.c0 = 1.0;
    const copyhmm::Segmentation g = segment(t, s);
    EXPECT_EQ(g.state[0], 2);
    EXPECT_EQ(g.state[0], g.state[1]);
    EXPECT_EQ(g.segments[0].first, 0u);
    EXPECT_GT(g.segments[0].n_windows, 1);
}

// A fit's console shows only what the fit reports; the whole call's closing "done. " is the
// entry point's, and no model's fit prints it.
TEST(FitJob, PrintsNoEndOfCallNote) {
    const copyhmm::WindowTable t = two_chromosomes(80, 40);
    for (const Model model : {Model::ratio, Model::specified}) {
        copyhmm::Settings s;
        s.model = model;
        const copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
        testing::internal::CaptureStdout();
        const copyhmm::ChromosomeFit fit = copyhmm::fit_job(plan.fit, plan.jobs[0], "/dev/null");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << copyhmm::model_name(model);
        EXPECT_GT(fit.n_iter, 0);
    }
}

// A fit asked for more threads than its windows or than it takes: the few windows fitted as on
// one thread, an impossible count refused by name.
TEST(FitJob, ThreadsBeyondTheWorkChangeNothingAndImpossibleCountsAreRefused) {
    const copyhmm::WindowTable t = two_chromosomes(3, 0);
    for (const Model model : {Model::ratio, Model::specified}) {
        copyhmm::Settings s;
        s.model = model;
        s.c0 = 1.0;
        const copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
        const copyhmm::ChromosomeJob &job = plan.jobs[0];
        EXPECT_EQ(copyhmm::fit_job(plan.fit, job, "/dev/null", copyhmm::kMaxFitThreads).state,
                  copyhmm::fit_job(plan.fit, job, "/dev/null", 1).state);
        for (const int threads : {0, copyhmm::kMaxFitThreads + 1, 1 << 29}) {
            try {
                copyhmm::fit_job(plan.fit, job, "/dev/null", threads);
                ADD_FAILURE() << threads << " threads accepted";
            } catch (const copyhmm::SettingsError &e) {
                EXPECT_EQ(e.setting(), "threads");
                EXPECT_STREQ(e.what(), "must be an integer from 1 to 256");
            }
        }
    }
}

TEST(CollectSegments, SpansDroppedWindowsAndWritesEveryFormat) {
    const copyhmm::WindowTable t = two_chromosomes(60, 30);
    copyhmm::Settings s;
    s.model = Model::specified;
    s.c0 = 1.0;
    const copyhmm::Segmentation g = segment(t, s);
    ASSERT_EQ(g.segments.size(), 3u);
    const copyhmm::Segment &b = g.segments[2];
    EXPECT_EQ(b.chrom, 1u);
    EXPECT_EQ(b.first, 60u);
    EXPECT_EQ(b.last, 99u);
    EXPECT_EQ(b.n_windows, 39);
    EXPECT_EQ(g.state[69], -1);

    const std::string seg = written("seg", t, g);
    EXPECT_EQ(seg.substr(0, seg.find('\n')), "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean");
    EXPECT_NE(seg.find("\ns1\tb\t0\t40000\t39\t"), std::string::npos) << seg;
    const std::string windows = written("windows", t, g);
    EXPECT_NE(windows.find("\nb\t9000\t10000\t0\t0\tNA\tNA\tNA\tNA\n"), std::string::npos);
    const std::string segments = written("segments", t, g);
    EXPECT_NE(segments.find("\t2\t1.5\t3\n"), std::string::npos) << segments;
    const std::string params = written("params", t, g);
    EXPECT_NE(params.find("\na\t60\t60\tspecified\t"), std::string::npos) << params;
}

TEST(OutputId, RefusesEmptyIdsAndTabs) {
    for (const char *id : {"", "a\tb", "a\nb"})
        EXPECT_THROW(copyhmm::check_output_id(id), copyhmm::SettingsError) << id;
    EXPECT_NO_THROW(copyhmm::check_output_id("tumour 1"));
}

}  // namespace
