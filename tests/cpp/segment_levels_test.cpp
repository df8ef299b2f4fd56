// Each segment's own level read as a copy number: a table of segment means worked out by hand
// (clonal, subclonal gain and loss, a deep loss at low purity, noise, too few windows, no
// purity), then a genome at purity 0.3 through the pipeline whose deep loss and one-copy loss
// get their own readings, and a model without purity that reads none.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pipeline/segment_levels.h"
#include "segmented_table.h"

namespace {

// The mean log2 ratio of c tumour copies against `normal` at purity p.
double level(double c, int normal, double p) { return std::log2(p * c / normal + 1.0 - p); }

TEST(SegmentLevels, ReadEachSegmentsCopiesAndSubclonalShare) {
    const double nan = std::nan("");
    struct Case {
        const char *name;
        double copies;  // the level's copy number, or NaN for the mean given below
        double mean, sd;
        int n, normal;
        double purity;
        double want_copies;  // NaN: not read
        bool subclonal;
        double want_fraction;  // NaN: none
    };
    const Case cases[] = {
        {"clonal gain", 3.0, 0, 0.1, 100, 2, 0.7, 3.0, false, nan},
        {"clonal normal", 2.0, 0, 0.1, 100, 2, 0.7, 2.0, false, nan},
        {"subclonal gain in half the cells", 2.5, 0, 0.1, 100, 2, 0.7, 2.5, true, 0.5},
        {"subclonal loss in half the cells", 1.5, 0, 0.1, 100, 2, 0.7, 1.5, true, 0.5},
        {"subclonal gain above 3 copies", 3.4, 0, 0.1, 100, 2, 0.7, 3.4, true, 0.4},
        {"subclonal deep loss below one copy", 0.6, 0, 0.1, 100, 2, 0.7, 0.6, true, 0.4},
        {"subclonal loss of a single chrX", 0.5, 0, 0.1, 100, 1, 0.7, 0.5, true, 0.5},
        {"deep loss at low purity", 0.0, 0, 0.05, 200, 2, 0.3, 0.0, false, nan},
        {"one-copy loss at low purity", 1.0, 0, 0.05, 200, 2, 0.3, 1.0, false, nan},
        {"near an integer", 2.2, 0, 0.02, 100, 2, 0.7, 2.2, false, nan},
        {"between copies but within the noise", 2.5, 0, 1.0, 20, 2, 0.7, 2.5, false, nan},
        {"too few windows", 2.5, 0, 0.1, copyhmm::SEGMENT_LEVEL_MIN_WINDOWS - 1, 2, 0.7, nan, false, nan},
        {"no purity", 2.5, 0, 0.1, 100, 2, nan, nan, false, nan},
        {"a chromosome the sample has none of", nan, 0.1, 0.1, 100, 0, 0.7, nan, false, nan},
        {"no mean", nan, nan, 0.1, 100, 2, 0.7, nan, false, nan},
        {"below no copies", nan, -3.0, 0.1, 100, 2, 0.7, 2 * (0.125 - 0.3) / 0.7, false, nan},
    };
    for (const Case &c : cases) {
        const double mean = std::isnan(c.copies) ? c.mean : level(c.copies, c.normal, c.purity);
        const copyhmm::SegmentLevel got =
            copyhmm::read_segment_level(mean, c.sd, c.n, c.normal, c.purity);
        if (std::isnan(c.want_copies))
            EXPECT_TRUE(std::isnan(got.copies)) << c.name;
        else
            EXPECT_NEAR(got.copies, c.want_copies, 1e-12) << c.name;
        EXPECT_EQ(got.subclonal, c.subclonal) << c.name;
        if (std::isnan(c.want_fraction))
            EXPECT_TRUE(std::isnan(got.cellular_fraction)) << c.name;
        else
            EXPECT_NEAR(got.cellular_fraction, c.want_fraction, 1e-12) << c.name;
    }
}

// One chromosome of 600 windows at purity 0.3, depth 400: two copies, then 150 windows without
// either copy (a deep loss), 150 at two copies, 150 at one copy.
copyhmm::WindowTable deep_and_single_losses() {
    std::mt19937 rng(5u);
    copyhmm::WindowTable t;
    t.chrom_names = {"chr1"};
    t.chrom_first = {0, 600};
    const double purity = 0.3;
    for (int i = 0; i < 600; ++i) {
        const double copies = i >= 150 && i < 300 ? 0.0 : i >= 450 ? 1.0 : 2.0;
        std::poisson_distribution<int> control(400), sample(400 * (purity * copies / 2 + 1 - purity));
        t.start.push_back(i * 1000);
        t.end.push_back(i * 1000 + 1000);
        t.sample.push_back(sample(rng));
        t.control.push_back(control(rng));
    }
    return t;
}

TEST(SegmentLevels, DeepLossAtLowPurityIsReadApartFromAOneCopyLoss) {
    const copyhmm::WindowTable t = deep_and_single_losses();
    copyhmm::Settings s;
    s.c0 = 1.0;
    s.purity = 0.3;
    const copyhmm::Segmentation g = segment(t, s);
    const std::vector<copyhmm::SegmentLevel> levels = copyhmm::segment_levels(g);
    ASSERT_EQ(levels.size(), g.segments.size());
    // The segment that holds each event's middle window.
    const auto at = [&](std::size_t window) {
        for (std::size_t j = 0; j < g.segments.size(); ++j)
            if (g.segments[j].first <= window && window <= g.segments[j].last) return levels[j];
        return copyhmm::SegmentLevel{};
    };
    const copyhmm::SegmentLevel deep = at(225), single = at(525), normal = at(75);
    EXPECT_NEAR(deep.copies, 0.0, 0.2);
    EXPECT_NEAR(single.copies, 1.0, 0.2);
    EXPECT_NEAR(normal.copies, 2.0, 0.2);
    EXPECT_FALSE(deep.subclonal || single.subclonal || normal.subclonal);

    s.model = copyhmm::Model::specified;
    s.purity.reset();
    s.c0.reset();
    for (const copyhmm::SegmentLevel &l : copyhmm::segment_levels(segment(t, s)))
        EXPECT_TRUE(std::isnan(l.copies) && !l.subclonal && std::isnan(l.cellular_fraction));
}

}  // namespace
