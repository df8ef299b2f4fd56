// The ratio model's per-fit machinery that must not move a bit: the distinct pairs of a set of
// windows (sorted, each window on its own pair), the emission tables formed on threads and
// kept per dispersion against the direct table, and the fit of one long chromosome with as
// many distinct pairs as the threaded tables need, on one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/ratio/emission_tables.h"
#include "models/ratio/ratio_model.h"

namespace {

struct Windows {
    std::vector<std::int32_t> sample, control;
    std::vector<int> bin;
};

// n windows of counts about depth (wide, so that thousands of pairs are distinct), spread over
// `bins` bins.
Windows random_windows(std::size_t n, int depth, int bins, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> count(0, 2 * depth), pick(0, bins - 1);
    Windows w;
    for (std::size_t i = 0; i < n; ++i) {
        w.sample.push_back(count(rng));
        w.control.push_back(count(rng));
        w.bin.push_back(pick(rng));
    }
    return w;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(RatioPairs, DistinctPairsAreSortedAndHoldTheirWindows) {
    const Windows w = random_windows(20000, 300, 3, 5);
    const std::vector<double> shifts = {-0.2, 0.0, 0.3};
    const copyhmm::RatioPairs p = copyhmm::ratio_pairs(w.sample.size(), w.sample.data(), w.control.data(), w.bin.data(), shifts);
    ASSERT_GT(p.s.size(), 4096u);  // the table of distinct keys has grown several times
    for (std::size_t i = 1; i < p.s.size(); ++i) {
        const bool ascending = p.bin[i - 1] < p.bin[i] ||
                               (p.bin[i - 1] == p.bin[i] && (p.s[i - 1] < p.s[i] || (p.s[i - 1] == p.s[i] && p.c[i - 1] < p.c[i])));
        ASSERT_TRUE(ascending) << "pair " << i;
    }
    std::vector<double> count(p.s.size(), 0.0);
    for (std::size_t t = 0; t < w.sample.size(); ++t) {
        const int i = p.of_window[t];
        ASSERT_EQ(p.s[i], w.sample[t]);
        ASSERT_EQ(p.c[i], w.control[t]);
        ASSERT_EQ(p.bin[i], w.bin[t]);
        count[i] += 1.0;
    }
    EXPECT_EQ(count, p.count);
    for (std::size_t i = 0; i < p.s.size(); ++i) {
        ASSERT_EQ(p.s_values[p.s_index[i]], p.s[i]);
        ASSERT_EQ(p.n_values[p.n_index[i]], p.s[i] + static_cast<std::int64_t>(p.c[i]));
        ASSERT_EQ(p.n_bin[p.n_index[i]], p.bin[i]);
    }
}

// The pairs formed on threads (the keys split into ranges of about equal windows) against one
// thread: deep counts with bins, shallow ones where most windows share a few keys (so that
// ranges' bounds fall on one key), and a single key.
TEST(RatioPairs, ThreadsGiveTheSamePairs) {
    struct Case {
        const char *name;
        std::size_t windows;
        int depth, bins;
    };
    const std::vector<Case> cases = {
        {"deep, in bins", 50000, 300, 3},
        {"deep, no bins", 50000, 300, 0},
        {"shallow", 40000, 1, 0},
        {"one key", 9000, 0, 2},
    };
    for (const Case &c : cases) {
        const Windows w = random_windows(c.windows, c.depth, std::max(1, c.bins), 11);
        const std::vector<double> shifts(static_cast<std::size_t>(c.bins), 0.1);
        const int *bin = c.bins ? w.bin.data() : nullptr;
        const copyhmm::RatioPairs one = copyhmm::ratio_pairs(c.windows, w.sample.data(), w.control.data(), bin, shifts, 1);
        for (const int threads : {2, 3, 8, 64}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            const copyhmm::RatioPairs many = copyhmm::ratio_pairs(c.windows, w.sample.data(), w.control.data(), bin, shifts, threads);
            EXPECT_EQ(many.s, one.s);
            EXPECT_EQ(many.c, one.c);
            EXPECT_EQ(many.bin, one.bin);
            EXPECT_EQ(many.count, one.count);
            EXPECT_EQ(many.of_window, one.of_window);
            EXPECT_EQ(many.s_index, one.s_index);
            EXPECT_EQ(many.n_index, one.n_index);
            EXPECT_TRUE(same_bits(many.log_choose, one.log_choose));
        }
    }
}

// Few pairs (the caller's thread, every table kept) and many (blocks on threads, two kept), with
// and without bins, one of them masked (shift NaN).
TEST(RatioEmissionTables, EveryTableIsTheDirectOneBitForBit) {
    struct Case {
        const char *name;
        std::size_t windows;
        int depth;
        std::vector<double> shifts;  // empty: no bins
    };
    const std::vector<Case> cases = {
        {"few pairs", 5, 100, {}},
        {"many pairs", 30000, 400, {}},
        {"many pairs in bins", 30000, 400, {-0.4, 0.0, 0.25, std::nan("")}},
    };
    const std::vector<double> K = copyhmm::ratio_model_multipliers();
    const std::vector<double> level = copyhmm::ratio_levels_of(K, 0.8, 0.02);
    // Ascending, then back to the first: a kept table, or one formed again once dropped.
    const std::vector<double> dispersions = {1e-4, 3e-3, 0.05, 0.7, 2.0, 1e-4, 0.05};
    for (const Case &c : cases) {
        const Windows w = random_windows(c.windows, c.depth, c.shifts.empty() ? 1 : static_cast<int>(c.shifts.size()), 9);
        const copyhmm::RatioPairs pairs = c.shifts.empty()
            ? copyhmm::ratio_pairs(c.windows, w.sample.data(), w.control.data())
            : copyhmm::ratio_pairs(c.windows, w.sample.data(), w.control.data(), w.bin.data(), c.shifts);
        std::vector<std::vector<double>> direct(dispersions.size());
        for (std::size_t d = 0; d < dispersions.size(); ++d)
            copyhmm::ratio_log_emission(pairs, level, 1.3, dispersions[d], direct[d]);
        for (const int threads : {1, 3, 4}) {
            copyhmm::RatioEmissionTables tables(pairs, level, 1.3, threads);
            for (std::size_t d = 0; d < dispersions.size(); ++d)
                EXPECT_TRUE(same_bits(tables.at(dispersions[d]), direct[d]))
                    << c.name << ", " << threads << " threads, v " << dispersions[d];
            // Two at once, as a search asks for them (indices into dispersions): two new, a new
            // beside a kept one, a kept one that is next to be replaced beside a new one, the
            // same twice, and two kept.
            const std::size_t asked[][2] = {{0, 1}, {2, 0}, {0, 3}, {3, 3}, {4, 2}, {1, 0}, {5, 6}};
            copyhmm::RatioEmissionTables both(pairs, level, 1.3, threads);
            for (const auto &a : asked) {
                const double v[2] = {dispersions[a[0]], dispersions[a[1]]};
                bool read[2] = {false, false};
                both.at_both(v, [&](int j, const std::vector<double> &table) {
                    read[j] = true;
                    EXPECT_TRUE(same_bits(table, direct[a[j]]))
                        << c.name << ", " << threads << " threads, v " << v[j] << " beside " << v[1 - j];
                });
                EXPECT_TRUE(read[0] && read[1]) << c.name;
            }
        }
    }
}

// Counts of a deep library on a chromosome with a gain and a loss: thousands of distinct pairs.
TEST(RatioChromosomeFit, ALongChromosomeWithManyPairsGivesTheSameBitsOnAnyThreads) {
    std::mt19937_64 rng(3);
    const int n = 12000;
    std::vector<std::int32_t> sample(n), control(n);
    std::vector<double> pos(n);
    for (int t = 0; t < n; ++t) {
        const double ratio = t < 4000 ? 1.0 : t < 7000 ? 1.5 : t < 9000 ? 0.5 : 1.0;
        std::poisson_distribution<int> c(500), s(600 * ratio);
        control[t] = c(rng);
        sample[t] = s(rng);
        pos[t] = 0.1 * t;
    }
    const std::vector<double> K = copyhmm::ratio_model_multipliers();
    const int S = static_cast<int>(K.size());
    ASSERT_GT(copyhmm::ratio_pairs(n, sample.data(), control.data()).s.size(), 8192u);
    copyhmm::RatioLevels levels{1.2, 1.0, 0.002, false, false};
    std::vector<double> p_mat(S * S, 0.2 / (S - 1)), weights(S, 0.0);
    for (int k = 0; k < S; ++k) p_mat[k + k * S] = 0;
    const auto fit = [&](int threads) {
        return copyhmm::fit_ratio_chromosome(n, sample.data(), control.data(), pos.data(), K, levels, 0.5, p_mat,
                                             weights, nullptr, threads);
    };
    const copyhmm::RatioChromosomeFit one = fit(1);
    EXPECT_GT(one.n_iter, 1);
    for (const int threads : {2, 4}) {
        const copyhmm::RatioChromosomeFit many = fit(threads);
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_EQ(many.state, one.state);
        EXPECT_EQ(many.n_iter, one.n_iter);
        EXPECT_TRUE(same_bits({many.r, many.dispersion, many.log_likelihood}, {one.r, one.dispersion, one.log_likelihood}));
        EXPECT_TRUE(same_bits(many.p_mat, one.p_mat));
    }
}

}  // namespace
