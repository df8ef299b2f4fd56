// The c0 of the tallest peak of the windows' log ratios, found on threads (the sorted ratios
// scanned on blocks, the counts summed as whole numbers) against the plain serial reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "copyhmm_segment.h"
#include "models/c0_peak.h"
#include "models/median.h"

namespace {

// Sort, the first widest interval of width 2h, its median, and the counts within h of it
// summed in window order.
double serial_peak(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c) {
    const double h = COPYHMM_C0_HALF_WIDTH;
    std::vector<double> in_order;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] > 0 && c[i] > 0) in_order.push_back(std::log(double(s[i]) / double(c[i])));
    if (in_order.empty()) return std::nan("");
    std::vector<double> x = in_order;
    std::sort(x.begin(), x.end());
    const int m = static_cast<int>(x.size());
    int best_lo = 0, best_hi = 0;
    for (int lo = 0, hi = 0; lo < m; ++lo) {
        if (hi < lo) hi = lo;
        while (hi + 1 < m && x[hi + 1] - x[lo] <= 2.0 * h) ++hi;
        if (hi - lo > best_hi - best_lo) {
            best_lo = lo;
            best_hi = hi;
        }
    }
    const double centre = copyhmm::sorted_median(x.data() + best_lo, best_hi - best_lo + 1);
    double ss = 0.0, cc = 0.0;
    for (std::size_t i = 0, j = 0; i < s.size(); ++i) {
        if (!(s[i] > 0 && c[i] > 0)) continue;
        if (std::fabs(in_order[j++] - centre) > h) continue;
        ss += s[i];
        cc += c[i];
    }
    return ss / cc;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(C0Peak, ThreadsGiveTheSerialPeak) {
    struct Case {
        const char *name;
        std::vector<std::int32_t> s, c;
    };
    std::vector<Case> cases;
    std::mt19937_64 rng(17);
    {
        // Noisy counts about one level, a gain and zeros: one peak.
        Case k{"spread", {}, {}};
        for (int i = 0; i < 60000; ++i) {
            std::poisson_distribution<int> ctl(80), smp(i % 7 == 0 ? 150 : 100);
            k.s.push_back(i % 101 == 0 ? 0 : smp(rng));
            k.c.push_back(ctl(rng));
        }
        cases.push_back(k);
    }
    {
        // Two clusters of as many windows each, far apart: equal widest intervals in separate
        // blocks of the sorted ratios, the lower one taken.
        Case k{"two equal peaks", {}, {}};
        for (int i = 0; i < 50000; ++i) {
            const int base = 100 + (i / 2) % 5;
            k.s.push_back(i % 2 == 0 ? base : 3 * base);
            k.c.push_back(base);
        }
        cases.push_back(k);
    }
    {
        // One ratio everywhere: every interval reaches the end.
        Case k{"one ratio", std::vector<std::int32_t>(40000, 50), std::vector<std::int32_t>(40000, 25)};
        cases.push_back(k);
    }
    {
        // Few windows: a single block.
        Case k{"few windows", {3, 5, 0, 8, 9}, {4, 5, 6, 7, 0}};
        cases.push_back(k);
    }
    for (const Case &k : cases) {
        const double want = serial_peak(k.s, k.c);
        for (const int threads : {1, 2, 3, 8}) {
            const double got = copyhmm::estimate_c0_peak(k.s.size(), k.s.data(), k.c.data(), threads);
            EXPECT_TRUE(same_bits(got, want)) << k.name << " on " << threads << " threads: " << got << " vs " << want;
        }
    }
}

}  // namespace
