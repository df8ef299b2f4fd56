// Windows of the count grid: fixed-size bins clipped to the regions and the sequence end.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "windows.h"

namespace {

using cli::Interval;

// One input and the windows expected from it, in order; the test passes regions and bin_size to
// windows_in and compares start and end one by one.
struct WindowCase {
    const char *name;
    std::vector<Interval> regions;
    std::int64_t bin_size;
    std::vector<Interval> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WindowCase &c, std::ostream *os) { *os << c.name; }

class WindowsIn : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowsIn, ClipsTheGridToTheRegions) {
    const WindowCase &c = GetParam();
    const auto got = cli::windows_in(c.regions, c.bin_size);
    // ASSERT stops the test on a count mismatch, because the loop below indexes both vectors by
    // got.size() and would read past a shorter expected.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, c.expected[i].start) << "window " << i;
        EXPECT_EQ(got[i].end, c.expected[i].end) << "window " << i;
    }
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Bin edges are multiples of bin_size from 0, not from the region's start: {150, 320} with size
// 100 is cut at 200 and 300. Regions are never merged, even within one bin. In the last case the
// second bin starts at kMax - 1, so adding bin_size again would overflow; its end must come out as
// kMax.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsIn,
    ::testing::Values(
        WindowCase{"WholeSequenceExactMultiple", {{0, 300}}, 100, {{0, 100}, {100, 200}, {200, 300}}},
        WindowCase{"LastBinEndsAtTheLength", {{0, 250}}, 100, {{0, 100}, {100, 200}, {200, 250}}},
        WindowCase{"SequenceShorterThanABin", {{0, 42}}, 100, {{0, 42}}},
        WindowCase{"RegionInsideOneBin", {{120, 180}}, 100, {{120, 180}}},
        WindowCase{"RegionAcrossBins", {{150, 320}}, 100, {{150, 200}, {200, 300}, {300, 320}}},
        WindowCase{"TwoRegionsInOneBin", {{110, 120}, {150, 160}}, 100, {{110, 120}, {150, 160}}},
        WindowCase{"RegionEndingOnABinEdge", {{100, 200}}, 100, {{100, 200}}},
        WindowCase{"BinSizeOne", {{5, 8}}, 1, {{5, 6}, {6, 7}, {7, 8}}},
        WindowCase{"NoRegions", {}, 100, {}},
        WindowCase{"HugeBinDoesNotOverflow", {{kMax - 10, kMax}}, kMax - 1, {{kMax - 10, kMax - 1}, {kMax - 1, kMax}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
