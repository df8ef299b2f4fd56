// The sex chromosomes: each library's sex read from chrX and chrY, and the pipeline's copy
// numbers there against what the two sexes expect.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/sex_chromosomes.h"
#include "pipeline/pipeline.h"
#include "segmented_table.h"

namespace {

using copyhmm::ChromosomeKind;
using copyhmm::Sex;

// A genome of chr1 (n_auto windows) and the sex chromosomes asked for: depth per window 100
// for two copies in each library, Poisson counts, the sample's normal copies times `tumour`
// on chrX (1 normal). A library's chrY of a female holds 1% mismapped reads. A control with
// a share of males is a pool of female and male normals of equal depths (its sex is unused).
struct Libraries {
    Sex sample, control;
    double control_males = 0;
};

double copies(Sex sex, ChromosomeKind kind) {
    if (kind == ChromosomeKind::autosome) return 2;
    if (kind == ChromosomeKind::x) return sex == Sex::female ? 2 : 1;
    return sex == Sex::female ? 0.02 : 1;
}

double control_copies(const Libraries &l, ChromosomeKind kind) {
    if (l.control_males == 0) return copies(l.control, kind);
    return (1 - l.control_males) * copies(Sex::female, kind) +
           l.control_males * copies(Sex::male, kind);
}

copyhmm::WindowTable genome(Libraries l, int n_auto, int n_x, int n_y, double tumour = 1.0) {
    std::mt19937 rng(11u);
    copyhmm::WindowTable t;
    auto add = [&](const std::string &name, ChromosomeKind kind, int n) {
        if (n == 0) return;
        t.chrom_names.push_back(name);
        t.chrom_first.push_back(t.size());
        const double k = kind == ChromosomeKind::x ? tumour : 1.0;
        std::poisson_distribution<int> sample(50 * k * copies(l.sample, kind)),
            control(50 * control_copies(l, kind));
        for (int i = 0; i < n; ++i) {
            t.start.push_back(i * 1000);
            t.end.push_back(i * 1000 + 1000);
            t.sample.push_back(sample(rng));
            t.control.push_back(control(rng));
        }
    };
    add("chr1", ChromosomeKind::autosome, n_auto);
    add("chrX", ChromosomeKind::x, n_x);
    add("chrY", ChromosomeKind::y, n_y);
    t.chrom_first.push_back(t.size());
    return t;
}

TEST(SexChromosomes, NamesAndTheRuleOfDepths) {
    EXPECT_EQ(copyhmm::chromosome_kind("chrX"), ChromosomeKind::x);
    EXPECT_EQ(copyhmm::chromosome_kind("X"), ChromosomeKind::x);
    EXPECT_EQ(copyhmm::chromosome_kind("Y"), ChromosomeKind::y);
    EXPECT_EQ(copyhmm::chromosome_kind("chrXY"), ChromosomeKind::autosome);
    EXPECT_EQ(copyhmm::chromosome_kind("chrx"), ChromosomeKind::autosome);
    const double none = std::nan("");
    const struct {
        double x, y;
        Sex sex;
    } cases[] = {
        {1.0, 0.0, Sex::female},  {1.0, none, Sex::female},  {0.5, 0.5, Sex::male},
        {0.5, 0.0, Sex::male},    {0.5, none, Sex::male},    {0.74, 0.0, Sex::male},
        {0.75, 0.0, Sex::female}, {1.0, 0.5, Sex::unknown},  {none, 0.5, Sex::unknown},
        {none, 0.0, Sex::unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(copyhmm::sex_from_depths(c.x, c.y), c.sex) << "x " << c.x << ", y " << c.y;
}

// Each library read from a table: female, male, without chrY, with too few chrX windows,
// without chrX; a given sex is kept.
TEST(SexChromosomes, ReadFromTheTablesCounts) {
    const struct {
        const char *what;
        Libraries libraries;
        int n_x, n_y;
        Sex sample, control;
    } cases[] = {
        {"female vs male", {Sex::female, Sex::male}, 300, 60, Sex::female, Sex::male},
        {"male vs female", {Sex::male, Sex::female}, 300, 60, Sex::male, Sex::female},
        {"no chrY", {Sex::male, Sex::female}, 300, 0, Sex::male, Sex::female},
        {"too few chrX windows", {Sex::male, Sex::female}, 10, 60, Sex::unknown, Sex::unknown},
        {"no chrX", {Sex::male, Sex::female}, 0, 60, Sex::unknown, Sex::unknown},
        {"pool of 3 female, 1 male", {Sex::male, Sex::female, 0.25}, 300, 60, Sex::male,
         Sex::female},
        {"pool of 1 female, 1 male", {Sex::male, Sex::female, 0.5}, 300, 60, Sex::male,
         Sex::unknown},
    };
    for (const auto &c : cases) {
        const copyhmm::GenomePlan plan =
            copyhmm::plan_genome(genome(c.libraries, 600, c.n_x, c.n_y), {});
        EXPECT_TRUE(plan.sex.present) << c.what;
        EXPECT_EQ(plan.sex.sample.sex, c.sample) << c.what;
        EXPECT_EQ(plan.sex.control.sex, c.control) << c.what;
        EXPECT_TRUE(plan.sex.sample.inferred) << c.what;
        // Only a female reading with a male's share of chrY is a mixed pool, its chrX copies
        // those its depth shows.
        const bool mixed = c.libraries.control_males > 0 && c.control == Sex::female;
        EXPECT_EQ(copyhmm::mixed_pool(plan.sex.control), mixed) << c.what;
        EXPECT_FALSE(copyhmm::mixed_pool(plan.sex.sample)) << c.what;
        if (mixed) EXPECT_NEAR(copyhmm::x_copies(plan.sex.control), 1.75, 0.05) << c.what;
    }
    copyhmm::Settings given;
    given.control_sex = Sex::female;
    const copyhmm::GenomePlan plan =
        copyhmm::plan_genome(genome({Sex::male, Sex::male}, 600, 300, 60), given);
    EXPECT_EQ(plan.sex.control.sex, Sex::female);
    EXPECT_FALSE(plan.sex.control.inferred);
    EXPECT_EQ(plan.sex.sample.sex, Sex::male);
}

// chrX and chrY called against the two sexes' expectation: a normal chrX at the sample's
// normal copies (a male's 1), a female tumour's chrX gained once against a male control 3
// copies; chrY of a female library not fitted; chr1 2 copies whatever the sexes.
TEST(SexChromosomes, CopyNumbersAgainstTheSexesExpectation) {
    const struct {
        const char *what;
        Libraries libraries;
        double tumour_x;
        int x_copies, y_copies;  // -1: not fitted
    } cases[] = {
        {"female vs male", {Sex::female, Sex::male}, 1.0, 2, -1},
        {"female vs male, chrX gained once", {Sex::female, Sex::male}, 1.5, 3, -1},
        {"male vs female", {Sex::male, Sex::female}, 1.0, 1, -1},
        {"male vs male", {Sex::male, Sex::male}, 1.0, 1, 1},
        {"female vs female", {Sex::female, Sex::female}, 1.0, 2, -1},
        {"male vs a pool of 3 female, 1 male", {Sex::male, Sex::female, 0.25}, 1.0, 1, -1},
        {"female vs the pool, chrX gained once", {Sex::female, Sex::female, 0.25}, 1.5, 3, -1},
    };
    for (const auto &c : cases) {
        const copyhmm::WindowTable t = genome(c.libraries, 600, 300, 60, c.tumour_x);
        const copyhmm::Segmentation g = segment(t, {});
        for (std::size_t chrom = 0; chrom < 3; ++chrom) {
            const int expected = chrom == 0 ? 2 : chrom == 1 ? c.x_copies : c.y_copies;
            int right = 0, fitted = 0;
            const std::size_t first = t.chrom_first[chrom], last = t.chrom_first[chrom + 1];
            for (std::size_t i = first; i < last; ++i) {
                if (g.state[i] < 0) continue;
                ++fitted;
                right += copyhmm::copy_number(g.plan, chrom, g.state[i]) == expected;
            }
            if (expected < 0) {
                EXPECT_EQ(fitted, 0) << c.what << ", " << t.chrom_names[chrom];
                continue;
            }
            EXPECT_GE(right, 0.98 * static_cast<double>(last - first))
                << c.what << ", " << t.chrom_names[chrom];
        }
    }
}

}  // namespace
