// The ratio model's results on small genomes, to the bit, against tests/cpp/fixtures/ratio/NAME.golden:
// through the whole pipeline (plan_genome, fit_job, revise_states, collect_segments) and through
// the model's own fit of each chromosome with the plan's settings, which also gives the rates
// p_mat and the log-likelihoods. Every double is written as a hex float, so a changed order of a sum, a
// rewritten formula or a changed rule shows in the last bits even where the states do not move.
//
// COPYHMM_WRITE_GOLDENS=1 writes the files instead of comparing (tests/cpp/fixtures/README.md
// says when; scripts/regenerate_ratio_goldens.sh does it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "models/ratio/ratio_model.h"
#include "pipeline/pipeline.h"
#include "table/window_table.h"

namespace {

// ---- Tables drawn by a generator of the test's own (splitmix64), so that every platform and
// standard library draws the same counts.

class Draws {
public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // Knuth's product of uniforms; the means here stay far below exp's underflow.
    int poisson(double mean) {
        const double limit = std::exp(-mean);
        int k = 0;
        for (double p = uniform(); p > limit; p *= uniform()) ++k;
        return k;
    }
    int binomial(int n, double p) {
        int k = 0;
        for (int i = 0; i < n; ++i) k += uniform() < p;
        return k;
    }
    // Close to a standard normal: the sum of twelve uniforms less 6.
    double normal() {
        double z = -6.0;
        for (int i = 0; i < 12; ++i) z += uniform();
        return z;
    }

private:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

struct Stretch {
    int windows;
    double K;  // the tumour's copy ratio; 0 a homozygous deletion
};

struct Chromosome {
    std::string name;
    std::vector<Stretch> stretches;
};

struct Recipe {
    std::vector<Chromosome> chromosomes;
    double depth = 50, c0 = 1, purity = 1;
    double dispersion = 0;        // the log-odds variance of each window's share
    double deletion_level = 0.02; // mismapped reads in a deletion, relative to normal
    int outlier_every = 0;        // every so many windows: sample x 4, then sample 0, in turn
    int empty_every = 0;          // every so many windows: no reads at all
    int gap_every = 0;            // every so many windows: 20 windows' width left out
    bool irregular = false;       // widths from 30 to 129 kb instead of 50 kb
    std::uint64_t seed = 1;
};

// Control and sample counts of one window: the total Poisson about the depth (a wave that both
// libraries share), the sample's share binomial about c0 times the level, its log-odds
// perturbed by the dispersion.
void draw_counts(Draws &d, const Recipe &r, double K, std::size_t t, std::int32_t &sample,
                 std::int32_t &control) {
    const double wave = std::exp(0.3 * std::sin(t / 40.0) + 0.2 * std::sin(t / 7.0));
    const double level = r.purity * (K == 0.0 ? r.deletion_level : K) + (1.0 - r.purity);
    const double mu_c = r.depth * wave, mu_s = r.c0 * level * mu_c;
    const int total = d.poisson(mu_c + mu_s);
    double log_odds = std::log(mu_s / mu_c);
    if (r.dispersion > 0.0) log_odds += std::sqrt(r.dispersion) * d.normal();
    sample = d.binomial(total, 1.0 / (1.0 + std::exp(-log_odds)));
    control = total - sample;
}

copyhmm::WindowTable table_of(const Recipe &r) {
    Draws d(r.seed);
    copyhmm::WindowTable t;
    std::size_t i = 0;
    for (const Chromosome &c : r.chromosomes) {
        t.chrom_names.push_back(c.name);
        t.chrom_first.push_back(t.size());
        std::int64_t at = 0;
        for (const Stretch &s : c.stretches)
            for (int w = 0; w < s.windows; ++w, ++i) {
                const std::int64_t width = r.irregular ? 30000 + 1000 * static_cast<std::int64_t>(d.uniform() * 100) : 50000;
                std::int32_t sample, control;
                draw_counts(d, r, s.K, i, sample, control);
                if (r.outlier_every && i % r.outlier_every == 0) sample = (i / r.outlier_every) % 2 ? sample * 4 : 0;
                if (r.empty_every && i % r.empty_every == r.empty_every - 1) sample = control = 0;
                t.start.push_back(at);
                t.end.push_back(at + width);
                t.sample.push_back(sample);
                t.control.push_back(control);
                at += width;
                if (r.gap_every && i % r.gap_every == r.gap_every - 1) at += 20 * 50000;
            }
    }
    t.chrom_first.push_back(t.size());
    return t;
}

copyhmm::WindowTable example_table() {
    return copyhmm::read_window_table(COPYHMM_SOURCE_DIR "/inst/extdata/example_windows.tsv");
}

// Three chromosomes: gains, losses, an amplification, a homozygous deletion, a chromosome that
// starts gained, outlier windows, windows without reads and gaps between windows; and a contig
// of one window whose counts no state's regular part can explain, so that every state's emission
// is its outlier part alone and the states tie.
copyhmm::WindowTable gains_losses_deletion_table() {
    Recipe r;
    r.chromosomes = {
        {"chr1", {{250, 1.0}, {120, 1.5}, {150, 1.0}, {25, 0.0}, {200, 1.0}}},
        {"chr2", {{180, 0.5}, {200, 1.0}, {60, 2.5}, {160, 1.0}}},
        {"chr3", {{140, 1.5}, {300, 1.0}}},
    };
    r.depth = 50;
    r.c0 = 0.9;
    r.outlier_every = 97;
    r.empty_every = 211;
    r.gap_every = 150;
    r.seed = 11;
    copyhmm::WindowTable t = table_of(r);
    t.chrom_names.push_back("chrUn");
    t.start.push_back(0);
    t.end.push_back(50000);
    t.sample.push_back(0);
    t.control.push_back(5000);
    t.chrom_first.push_back(t.size());
    return t;
}

// Two chromosomes of 1,000 and 1,050 windows with losses, gains and an amplification, from a
// tumour of that purity at depth 30 with overdispersed counts.
copyhmm::WindowTable two_chromosomes_of_purity(double purity, std::uint64_t seed) {
    Recipe r;
    r.chromosomes = {
        {"1", {{300, 1.0}, {200, 0.5}, {250, 1.0}, {150, 2.0}, {200, 1.0}}},
        {"2", {{250, 1.0}, {250, 1.5}, {200, 1.0}, {100, 0.5}, {150, 1.0}}},
    };
    r.depth = 30;
    r.c0 = 1.3;
    r.purity = purity;
    r.dispersion = 0.01;
    r.seed = seed;
    return table_of(r);
}

// Purity 0.35: estimated below 1, the impure reading ahead of the pure one by more than the
// rule's margin.
copyhmm::WindowTable impure_table() { return two_chromosomes_of_purity(0.35, 23); }

// Purity 0.95: read pure, the impure reading ahead by less than the rule's margin (by about 0.63
// of it).
copyhmm::WindowTable nearly_pure_table() { return two_chromosomes_of_purity(0.95, 2); }

// A tumour whose c0 and purity are given; windows of irregular widths, with gaps of so many
// lengths that the chain forms each gap's matrix rather than a table of them.
copyhmm::WindowTable given_levels_table() {
    Recipe r;
    r.chromosomes = {
        {"chrA", {{200, 1.0}, {150, 0.5}, {250, 1.0}}},
        {"chrB", {{150, 1.0}, {100, 2.0}, {250, 1.0}, {40, 0.0}, {60, 1.0}}},
    };
    r.depth = 40;
    r.c0 = 1.1;
    r.purity = 0.7;
    r.irregular = true;
    r.seed = 37;
    return table_of(r);
}

// One chromosome long enough for four blocks of the chain's expectations (4,096 gaps each), so
// that the order in which the blocks' sums are added shows, and several threads are used.
copyhmm::WindowTable long_chromosome_table() {
    Recipe r;
    std::vector<Stretch> stretches;
    for (int i = 0; i < 40; ++i) stretches.push_back({i % 2 ? 100 + 20 * (i % 5) : 500, i % 4 == 1 ? 0.5 : i % 2 ? 1.5 : 1.0});
    r.chromosomes = {{"chrL", stretches}};
    r.depth = 30;
    r.c0 = 1.05;
    r.dispersion = 0.01;
    r.seed = 41;
    return table_of(r);
}

// ---- The golden text.

std::string hex(double x) {
    char s[40];
    std::snprintf(s, sizeof s, "%a", x);
    return s;
}

std::string hex_list(const double *x, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + hex(x[i]);
    return out;
}

// States as runs "state*count".
std::string runs(const std::vector<int> &state) {
    std::string out;
    for (std::size_t i = 0; i < state.size();) {
        std::size_t j = i;
        while (j < state.size() && state[j] == state[i]) ++j;
        out += (i ? " " : "") + std::to_string(state[i]) + "*" + std::to_string(j - i);
        i = j;
    }
    return out;
}

// What the ratio model records beyond the pipeline's types: the genome-wide levels with their
// log-likelihoods, and each chromosome's fit with its rates and log-likelihood, under the plan's
// settings. The only use of the model's internals in this test.
struct RatioRecords {
    copyhmm::RatioLevels levels;
    std::vector<copyhmm::RatioChromosomeFit> fits;
};

RatioRecords ratio_records(const copyhmm::GenomePlan &plan, const copyhmm::Settings &settings, int threads) {
    std::vector<std::int32_t> sample, control;
    for (const copyhmm::ChromosomeJob &job : plan.jobs) {
        sample.insert(sample.end(), job.sample.begin(), job.sample.end());
        control.insert(control.end(), job.control.begin(), job.control.end());
    }
    const copyhmm::FitSettings &f = plan.fit;
    RatioRecords out{copyhmm::estimate_ratio_levels(sample.size(), sample.data(), control.data(), f.K,
                                                    settings.c0, settings.purity),
                     {}};
    copyhmm::RatioLevels levels{f.c0, f.purity, f.dispersion, false, false};
    levels.deletion_level = f.deletion_level;
    for (const copyhmm::ChromosomeJob &job : plan.jobs)
        out.fits.push_back(copyhmm::fit_ratio_chromosome(static_cast<int>(job.sample.size()), job.sample.data(),
                                                         job.control.data(), job.pos.data(), f.K, levels, f.r,
                                                         f.p_mat, f.weights, nullptr, threads));
    return out;
}

void add_line(std::ostringstream &out, const std::string &line) { out << line << "\n"; }

void add_plan(std::ostringstream &out, const copyhmm::GenomePlan &p, const copyhmm::RatioLevels &lv) {
    const copyhmm::FitSettings &f = p.fit;
    add_line(out, "plan c0 " + hex(f.c0) + " purity " + hex(f.purity) + " dispersion " + hex(f.dispersion) +
                      " deletion_level " + hex(f.deletion_level) + " c0_estimated " + std::to_string(p.c0_estimated) +
                      " purity_estimated " + std::to_string(p.purity_estimated) + " unit " + hex(p.unit) +
                      " informative " + std::to_string(p.n_informative) + " jobs " + std::to_string(p.jobs.size()));
    add_line(out, "plan start r " + hex(f.r) + " p_mat " + hex_list(f.p_mat.data(), f.p_mat.size()));
    add_line(out, "levels c0 " + hex(lv.c0) + " purity " + hex(lv.purity) + " dispersion " + hex(lv.dispersion) +
                      " deletion_level " + hex(lv.deletion_level) + " log_likelihood " + hex(lv.log_likelihood) +
                      " other_log_likelihood " + hex(lv.other_log_likelihood) + " other_c0 " + hex(lv.other_c0) +
                      " other_purity " + hex(lv.other_purity));
}

void add_fits(std::ostringstream &out, const copyhmm::WindowTable &t, const copyhmm::GenomePlan &plan,
              const std::vector<copyhmm::ChromosomeFit> &fits, const RatioRecords &records) {
    for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
        const std::string name = t.chrom_names[plan.jobs[j].chrom];
        const copyhmm::ChromosomeFit &f = fits[j];
        add_line(out, "fit_job " + name + " n_iter " + std::to_string(f.n_iter) + " at_cap " + std::to_string(f.at_cap) +
                          " r " + hex(f.r) + " dispersion " + hex(f.dispersion));
        add_line(out, "fit_job " + name + " states " + runs(f.state));
        const copyhmm::RatioChromosomeFit &d = records.fits[j];
        add_line(out, "ratio_fit " + name + " n_iter " + std::to_string(d.n_iter) + " at_cap " +
                          std::to_string(d.at_cap) + " r " + hex(d.r) + " dispersion " + hex(d.dispersion) +
                          " log_likelihood " + hex(d.log_likelihood));
        add_line(out, "ratio_fit " + name + " states " + runs(d.state));
        add_line(out, "ratio_fit " + name + " p_mat " + hex_list(d.p_mat.data(), d.p_mat.size()));
    }
}

void add_segments(std::ostringstream &out, const copyhmm::WindowTable &t, const copyhmm::Segmentation &g,
                  bool windows) {
    for (const copyhmm::Segment &s : g.segments)
        add_line(out, "segment " + t.chrom_names[s.chrom] + " " + std::to_string(s.first) + " " +
                          std::to_string(s.last) + " " + std::to_string(s.n_windows) + " state " +
                          std::to_string(s.state) + " seg.mean " + hex(s.mean_log2_ratio));
    if (!windows) return;
    for (std::size_t i = 0; i < g.log2_ratio.size(); i += 8)
        add_line(out, "log2_ratio " + std::to_string(i) + " " +
                          hex_list(&g.log2_ratio[i], std::min<std::size_t>(8, g.log2_ratio.size() - i)));
}

struct Fixture {
    const char *name;
    copyhmm::WindowTable (*table)();
    copyhmm::Settings settings;
    std::vector<int> threads;  // every count must give the same text
    bool windows;              // record every window's log2 ratio
};

void PrintTo(const Fixture &fx, std::ostream *os) { *os << fx.name; }

std::string golden_text(const Fixture &fx, const copyhmm::WindowTable &t, int threads) {
    copyhmm::GenomePlan plan = copyhmm::plan_genome(t, fx.settings);
    std::vector<copyhmm::ChromosomeFit> fits;
    for (const copyhmm::ChromosomeJob &job : plan.jobs) fits.push_back(copyhmm::fit_job(plan.fit, job, "/dev/null", threads));
    const RatioRecords records = ratio_records(plan, fx.settings, threads);
    std::ostringstream out;
    out << "# The ratio model on " << fx.name << ", written by ratio_golden_tests with COPYHMM_WRITE_GOLDENS=1.\n"
        << "# Hex floats; states as state*windows; fit_job: the pipeline's fit, ratio_fit: the model's own.\n";
    add_plan(out, plan, records.levels);
    add_fits(out, t, plan, fits, records);
    copyhmm::revise_states(plan, fits);
    const copyhmm::Segmentation g = copyhmm::collect_segments(t, plan, fits);
    add_segments(out, t, g, fx.windows);
    return out.str();
}

// ---- The files.

std::string golden_path(const std::string &name) { return COPYHMM_RATIO_GOLDENS_DIR "/" + name + ".golden"; }

bool writing_goldens() {
    const char *w = std::getenv("COPYHMM_WRITE_GOLDENS");
    return w != nullptr && std::string(w) == "1";
}

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Equal texts, or a failure naming the first line that differs.
void expect_same_text(const std::string &want, const std::string &got, const std::string &what) {
    if (want == got) return;
    std::istringstream w(want), g(got);
    std::string wl, gl;
    for (int line = 1;; ++line) {
        const bool has_w = static_cast<bool>(std::getline(w, wl)), has_g = static_cast<bool>(std::getline(g, gl));
        if (!has_w && !has_g) break;
        if (has_w && has_g && wl == gl) continue;
        ADD_FAILURE() << what << ", first difference at line " << line << ":\n  expected: "
                      << (has_w ? wl : "(end of file)") << "\n  computed: " << (has_g ? gl : "(end of text)");
        return;
    }
    ADD_FAILURE() << what << " differs";
}

class RatioGolden : public ::testing::TestWithParam<Fixture> {};

TEST_P(RatioGolden, PipelineAndModelGiveTheRecordedBits) {
    const Fixture &fx = GetParam();
    const copyhmm::WindowTable t = fx.table();
    const std::string path = golden_path(fx.name);
    if (writing_goldens()) {
        std::ofstream(path, std::ios::binary) << golden_text(fx, t, fx.threads.front());
        std::printf("wrote %s\n", path.c_str());
    }
    const std::string want = read_text(path);
    ASSERT_FALSE(want.empty()) << "cannot read " << path;
    for (const int threads : fx.threads)
        expect_same_text(want, golden_text(fx, t, threads), path + " on " + std::to_string(threads) + " thread(s)");
}

copyhmm::Settings given_c0_and_purity() {
    copyhmm::Settings s;
    s.c0 = 1.1;
    s.purity = 0.7;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RatioGolden,
    ::testing::Values(Fixture{"example_windows", example_table, {}, {1}, true},
                      Fixture{"gains_losses_deletion", gains_losses_deletion_table, {}, {1}, false},
                      Fixture{"impure", impure_table, {}, {1}, false},
                      Fixture{"nearly_pure", nearly_pure_table, {}, {1}, false},
                      Fixture{"given_c0_purity", given_levels_table, given_c0_and_purity(), {1}, false},
                      Fixture{"long_chromosome", long_chromosome_table, {}, {1, 3}, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
