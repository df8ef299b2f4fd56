// The genome pipeline: settings refused by name, the plan's jobs, the first window of a
// chromosome, the scheduler of the jobs and its sharing of threads, the table of models,
// segments across dropped windows, and the output formats.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "output/formats.h"
#include "pipeline/pipeline.h"
#include "segmented_table.h"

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

std::string written(const char *format, const copyhmm::WindowTable &t,
                    const copyhmm::Segmentation &g) {
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    copyhmm::output_format(format)->write(out, "s1", t, g, 1);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

// Values the data cannot support are refused by name and with their value, under either
// model, never a crash or a call of every window to one state: a c0 far from the windows' own
// ratio (either way), a purity too low to tell copy numbers apart or just above 1, a state's
// copy ratio beyond any amplification, more states than are fitted.
TEST(PlanGenome, RefusesValuesTheDataCannotSupportWithTheValue) {
    const copyhmm::WindowTable t = two_chromosomes(60, 30);
    struct Case {
        Model model;
        const char *setting, *message;
        void (*change)(copyhmm::Settings &);
    };
    const Case cases[] = {
        {Model::ratio, "c0", "is 1e+18, more than 100 times away from the windows' own",
         [](copyhmm::Settings &s) { s.c0 = 1e18; }},
        {Model::specified, "c0", "is 1e-300, more than 100 times away",
         [](copyhmm::Settings &s) { s.c0 = 1e-300; }},
        {Model::ratio, "c0", "is 0.001, more than 100 times away",
         [](copyhmm::Settings &s) { s.c0 = 1e-3; }},
        {Model::ratio, "c0", "must be a positive finite number, not inf",
         [](copyhmm::Settings &s) { s.c0 = INFINITY; }},
        {Model::ratio, "purity", "must be at least 0.05, the lowest purity",
         [](copyhmm::Settings &s) { s.purity = 1e-300; }},
        {Model::ratio, "purity", "must be a number above 0 and at most 1, not 1.0000001",
         [](copyhmm::Settings &s) { s.purity = 1.0000001; }},
        {Model::ratio, "states", "multiplier 1e+300 is above 100",
         [](copyhmm::Settings &s) { s.multipliers = {0.5, 1.0, 1e300}; }},
        {Model::specified, "states", "40 states given; at most 32 are fitted",
         [](copyhmm::Settings &s) {
             s.multipliers.assign(1, 0.5);
             for (int k = 0; k < 39; ++k) s.multipliers.push_back(1.0 + 0.5 * k);
         }},
    };
    for (const Case &c : cases) {
        copyhmm::Settings s;
        s.model = c.model;
        c.change(s);
        try {
            copyhmm::plan_genome(t, s);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const copyhmm::SettingsError &e) {
            EXPECT_EQ(e.setting(), c.setting) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Within reach of the data a given c0 is used as it is.
    copyhmm::Settings near;
    near.c0 = 50.0;
    EXPECT_EQ(copyhmm::plan_genome(t, near).fit.c0, 50.0);
}

// Flat data on many short chromosomes (panels, many-contig assemblies): the first windows of a
// chromosome are called other than normal no more often than the windows in the middle.
TEST(SegmentGenome, NoPileUpOfCallsOnTheFirstWindowsOfChromosomes) {
    constexpr int kChromosomes = 2000, kWindows = 30;
    std::mt19937 rng(5u);
    std::poisson_distribution<int> depth(50);
    copyhmm::WindowTable t;
    for (int c = 0; c < kChromosomes; ++c) {
        t.chrom_names.push_back("c" + std::to_string(c));
        t.chrom_first.push_back(t.start.size());
        for (int i = 0; i < kWindows; ++i) {
            t.start.push_back(i * 1000);
            t.end.push_back(i * 1000 + 1000);
            t.sample.push_back(depth(rng));
            t.control.push_back(depth(rng));
        }
    }
    t.chrom_first.push_back(t.start.size());
    const copyhmm::Segmentation g = segment(t, copyhmm::Settings{});
    std::vector<int> called(kWindows, 0);
    for (std::size_t i = 0; i < g.state.size(); ++i)
        called[i % kWindows] += g.plan.fit.K[g.state[i]] != 1.0;
    int middle = 0;
    for (int p = 10; p < 20; ++p) middle += called[p];
    // Equally likely states at the start gave 104 calls at the first three positions, against 13
    // over ten positions in the middle.
    EXPECT_LE(called[0] + called[1] + called[2], std::max(3, middle)) << "middle: " << middle;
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

TEST(PlanGenome, JobsCarryTheCovariatesOfTheirFittedWindowsOnly) {
    copyhmm::WindowTable t = two_chromosomes(60, 30);
    copyhmm::Settings s;
    s.model = Model::specified;
    EXPECT_TRUE(copyhmm::plan_genome(t, s).jobs[0].gc.empty());
    for (std::size_t i = 0; i < t.size(); ++i) {
        t.gc.push_back(i == 3 ? std::nan("") : double(i) / 128);
        t.mappability.push_back(1.0 - double(i) / 128);
    }
    const copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
    ASSERT_EQ(plan.jobs.size(), 2u);
    for (const copyhmm::ChromosomeJob &job : plan.jobs) {
        ASSERT_EQ(job.gc.size(), job.window.size());
        ASSERT_EQ(job.mappability.size(), job.window.size());
        for (std::size_t i = 0; i < job.window.size(); ++i) {
            if (job.window[i] == 3)
                EXPECT_TRUE(std::isnan(job.gc[i]));
            else
                EXPECT_EQ(job.gc[i], double(job.window[i]) / 128);
            EXPECT_EQ(job.mappability[i], 1.0 - double(job.window[i]) / 128);
        }
    }
    // The window without reads (table index 69) is in no job, and its values with it.
    EXPECT_EQ(plan.jobs[1].gc[9], 70.0 / 128);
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

// The threads of each fit when jobs share threads: the jobs running at once (at most one per
// thread) split them evenly, within 1 .. kMaxFitThreads.
TEST(ThreadsPerFit, SplitsTheThreadsOverTheJobsRunningAtOnce) {
    struct Case {
        int threads;
        std::size_t jobs;
        int per_fit;
    };
    const Case cases[] = {
        {4, 1, 4},    {8, 3, 2},    {4, 3, 1}, {4, 4, 1},      {4, 23, 1}, {1, 5, 1},
        {6, 0, 6},    {0, 5, 1},    {-3, 2, 1}, {256, 1, 256}, {1000, 1, 256}, {1000, 3, 256},
        {1000, 4, 250},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copyhmm::threads_per_fit(c.threads, c.jobs), c.per_fit)
            << c.threads << " threads, " << c.jobs << " jobs";
}

// Three chromosomes of different sizes, so that the largest-first order is not genome order.
copyhmm::WindowTable three_chromosomes() {
    copyhmm::WindowTable t = two_chromosomes(90, 45);
    const std::size_t n = t.size();
    t.chrom_names.push_back("c");
    for (int i = 0; i < 60; ++i) {
        t.start.push_back(i * 1000);
        t.end.push_back(i * 1000 + 1000);
        t.sample.push_back(t.sample[static_cast<std::size_t>(i)]);
        t.control.push_back(t.control[static_cast<std::size_t>(i)]);
    }
    t.chrom_first.push_back(n + 60);
    return t;
}

// The scheduler's fits are the fits of each job on its own, on any number of threads, and each
// finished job is reported once.
TEST(FitJobs, GivesEachJobsOwnFitWhateverTheThreadsAndReportsEachOnce) {
    const copyhmm::WindowTable t = three_chromosomes();
    for (const Model model : {Model::ratio, Model::specified}) {
        copyhmm::Settings s;
        s.model = model;
        const copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
        ASSERT_EQ(plan.jobs.size(), 3u);
        const std::vector<std::string> traces(t.chrom_names.size(), "/dev/null");
        for (const int threads : {1, 2, 7}) {
            SCOPED_TRACE(std::string(copyhmm::model_name(model)) + ", " +
                         std::to_string(threads) + " threads");
            std::vector<std::atomic<int>> reported(plan.jobs.size());
            const std::vector<copyhmm::ChromosomeFit> fits = copyhmm::fit_jobs(
                plan, threads, traces,
                [&](std::size_t j, const copyhmm::ChromosomeFit &fit, double seconds) {
                    ++reported[j];
                    EXPECT_EQ(fit.state.size(), plan.jobs[j].window.size());
                    EXPECT_GE(seconds, 0.0);
                });
            ASSERT_EQ(fits.size(), plan.jobs.size());
            for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
                const copyhmm::ChromosomeFit alone = copyhmm::fit_job(plan.fit, plan.jobs[j], "/dev/null");
                EXPECT_EQ(fits[j].state, alone.state) << "job " << j;
                EXPECT_EQ(fits[j].n_iter, alone.n_iter) << "job " << j;
                EXPECT_EQ(reported[j], 1) << "job " << j;
            }
        }
    }
}

// A fit that fails (its trace log cannot be opened) is thrown with its job; on one thread the
// jobs run largest first, so a failure of the largest leaves the others unstarted.
TEST(FitJobs, AFailedFitIsThrownWithItsJobAndStopsTheJobsNotYetStarted) {
    const copyhmm::WindowTable t = three_chromosomes();
    copyhmm::Settings s;
    const copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
    std::vector<std::string> traces(t.chrom_names.size(), "/dev/null");
    traces[0] = "/nonexistent-folder/a.log";  // chromosome a, the largest job
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::atomic<int> reported{0};
        try {
            copyhmm::fit_jobs(plan, threads, traces,
                              [&](std::size_t, const copyhmm::ChromosomeFit &, double) { ++reported; });
            ADD_FAILURE() << "no failure";
        } catch (const copyhmm::JobError &e) {
            EXPECT_EQ(e.job(), 0u);
            EXPECT_FALSE(e.out_of_memory());
            EXPECT_NE(std::string(e.what()).find("cannot open trace log '/nonexistent-folder/a.log'"),
                      std::string::npos)
                << e.what();
        }
        if (threads == 1) EXPECT_EQ(reported, 0);
    }
}

// Every model is named by its row, and a refusal lists the names in the table's order.
TEST(ModelTable, NamesEachModelByItsRow) {
    for (const Model model : {Model::ratio, Model::specified}) {
        EXPECT_EQ(copyhmm::model_contract(model).id, model);
        EXPECT_EQ(copyhmm::model_named(copyhmm::model_name(model)), model);
    }
    EXPECT_STREQ(copyhmm::model_name(Model::ratio), "ratio");
    EXPECT_STREQ(copyhmm::model_name(Model::specified), "specified");
    EXPECT_FALSE(copyhmm::model_named("Ratio"));
    EXPECT_EQ(copyhmm::model_names("\""), "\"ratio\" or \"specified\"");
    EXPECT_EQ(copyhmm::Settings{}.model, Model::ratio);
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
    EXPECT_EQ(windows.substr(0, windows.find('\n')),
              "chrom\tstart\tend\tsample\tcontrol\tstate\tcopy_ratio\tcopy_number\tlog2_ratio"
              "\tposterior");
    EXPECT_NE(windows.find("\nb\t9000\t10000\t0\t0\tNA\tNA\tNA\tNA\tNA\n"), std::string::npos);
    // The table's covariates follow control, NA where a window has none.
    copyhmm::WindowTable with = t;
    with.gc.assign(t.size(), 0.5);
    with.gc[69] = std::nan("");
    with.mappability.assign(t.size(), 0.1);
    const std::string covariates = written("windows", with, g);
    EXPECT_EQ(covariates.substr(0, covariates.find('\n')),
              "chrom\tstart\tend\tsample\tcontrol\tgc\tmappability\tstate\tcopy_ratio"
              "\tcopy_number\tlog2_ratio\tposterior");
    EXPECT_NE(covariates.find("\nb\t9000\t10000\t0\t0\tNA\t0.10000000000000001\tNA\tNA\tNA\tNA\tNA\n"),
              std::string::npos)
        << covariates;
    const std::string segments = written("segments", t, g);
    // The specified model gives no posteriors nor copy estimates: its segments' are NA.
    EXPECT_NE(segments.find("\t2\t1.5\t3\tNA\tFALSE\tNA\tNA\n"), std::string::npos) << segments;
    const std::string params = written("params", t, g);
    EXPECT_NE(params.find("\na\t60\t60\tspecified\t"), std::string::npos) << params;
}

TEST(OutputId, RefusesEmptyIdsAndTabs) {
    for (const char *id : {"", "a\tb", "a\nb"})
        EXPECT_THROW(copyhmm::check_output_id(id), copyhmm::SettingsError) << id;
    EXPECT_NO_THROW(copyhmm::check_output_id("tumour 1"));
}

}  // namespace
