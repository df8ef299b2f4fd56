/*
 * Combines the counts of several normals into one control column. The whole panel is checked
 * first, so the two rules can index every normal by the same window and rely on the range of the
 * counts. The sum works in integers window by window; the median first derives a factor per normal
 * from its depth, then takes each window's median of the scaled counts. A panel that cannot be
 * pooled ends in a PanelError, never in a partial column.
 */
#include "panel/pooled_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/median.h"
#include "table/rules.h"

namespace copyhmm {

namespace {

using table::kCountMost;

std::string above_most(const char *what, double value) {
    // A scaled median can reach about 2^62, beyond the column's integers, so the value comes as a
    // double; its 19 digits at most fit here.
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.0f", value);
    return std::string(what) + " " + shown + " is above " + std::to_string(kCountMost) +
           ", the most a window table holds";
}

void check_panel(const std::vector<std::vector<std::int64_t>> &normals) {
    if (normals.empty()) throw PanelError(std::nullopt, std::nullopt, "the panel holds no normal");
    const std::size_t n = normals[0].size();
    for (std::size_t j = 0; j < normals.size(); ++j) {
        // Lengths are compared before the counts are read, since the loop below indexes each
        // normal up to the length of the first.
        if (normals[j].size() != n)
            throw PanelError(std::nullopt, j,
                             "normal " + std::to_string(j + 1) + " has " +
                                 std::to_string(normals[j].size()) + " windows, normal 1 has " +
                                 std::to_string(n));
        for (std::size_t i = 0; i < n; ++i)
            if (normals[j][i] < 0 || normals[j][i] > kCountMost)
                throw PanelError(
                    i, j,
                    "normal " + std::to_string(j + 1) + ": " + std::to_string(normals[j][i]) +
                        " is not a whole count from 0 to " + std::to_string(kCountMost));
    }
}

// x >= 0 to the nearest whole number, halves to the even one (no bias from the halves that
// the mean of two middle counts makes).
double round_half_even(double x) {
    const double whole = std::floor(x);
    const double part = x - whole;  // exact
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Comparing the fraction avoids
    // adding 0.5 to x, a sum that can itself round up to the next whole number.
    if (part > 0.5 || (part == 0.5 && std::fmod(whole, 2.0) == 1.0)) return whole + 1.0;
    return whole;
}

std::vector<std::int32_t> summed(const std::vector<std::vector<std::int64_t>> &normals) {
    std::vector<std::int32_t> out(normals[0].size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::int64_t total = 0;  // each term at most kCountMost: no overflow before the test
        for (const auto &normal : normals) {
            total += normal[i];
            if (total > kCountMost)
                throw PanelError(i, std::nullopt,
                                 above_most("the summed count", static_cast<double>(total)));
        }
        out[i] = static_cast<std::int32_t>(total);
    }
    return out;
}

// Normal j's counts are multiplied by factor[j]: the panel's depth over its own.
std::vector<double> depth_factors(const std::vector<std::vector<std::int64_t>> &normals) {
    std::vector<double> depth(normals.size());
    for (std::size_t j = 0; j < normals.size(); ++j) {
        depth[j] = normal_depth(normals[j]);
        // Refused here because a NaN would otherwise enter the panel's median and, through it, the
        // factors of the other normals.
        if (std::isnan(depth[j]))
            throw PanelError(std::nullopt, j,
                             "normal " + std::to_string(j + 1) +
                                 " has no reads in any window: its depth is unknown");
    }
    // The median is taken on a copy, so that depth[j] still belongs to normal j in the division
    // below.
    std::vector<double> order = depth;
    const double panel = selected_median(order);
    std::vector<double> factor(normals.size());
    // Depths of 20, 30 and 60 have the median 30 and give the factors 1.5, 1 and 0.5. No depth is
    // zero, since each is a mean of positive counts.
    for (std::size_t j = 0; j < normals.size(); ++j) factor[j] = panel / depth[j];
    return factor;
}

std::vector<std::int32_t> medians(const std::vector<std::vector<std::int64_t>> &normals) {
    const std::vector<double> factor = depth_factors(normals);
    std::vector<std::int32_t> out(normals[0].size());
    // One scratch list serves all windows; it is refilled in full for each, so its order after a
    // median does not matter.
    std::vector<double> scaled(normals.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (std::size_t j = 0; j < normals.size(); ++j)
            scaled[j] = static_cast<double>(normals[j][i]) * factor[j];
        // With factors 1.5, 1 and 0.5, counts of 10, 18 and 24 become 15, 18 and 12, whose median
        // is 15.
        const double pooled = round_half_even(selected_median(scaled));
        // Tested while still a double, because converting a value outside the range of the 32-bit
        // integer is undefined.
        if (pooled > static_cast<double>(kCountMost))
            throw PanelError(i, std::nullopt, above_most("the median scaled count", pooled));
        out[i] = static_cast<std::int32_t>(pooled);
    }
    return out;
}

}  // namespace

std::optional<PoolRule> pool_rule_named(const std::string &name) {
    if (name == "sum") return PoolRule::sum;
    if (name == "median") return PoolRule::median;
    return std::nullopt;
}

PanelError::PanelError(std::optional<std::size_t> window, std::optional<std::size_t> normal,
                       const std::string &reason)
    : std::runtime_error(window ? "window " + std::to_string(*window + 1) + ": " + reason : reason),
      window_(window),
      normal_(normal),
      reason_(reason) {}

double normal_depth(const std::vector<std::int64_t> &counts) {
    std::vector<std::int64_t> with_reads;
    for (const std::int64_t c : counts)
        if (c > 0) with_reads.push_back(c);
    if (with_reads.empty()) return std::nan("");
    std::sort(with_reads.begin(), with_reads.end());
    // Ten windows with reads give a quarter of 2, so ranks 2 to 7 from 0 are averaged, six counts.
    // Below four windows the quarter is 0 and all of them count; the middle is never empty.
    const std::size_t quarter = with_reads.size() / 4;
    std::int64_t total = 0;  // at most 2^31 per window: exact below 2^32 windows
    for (std::size_t k = quarter; k < with_reads.size() - quarter; ++k) total += with_reads[k];
    return static_cast<double>(total) / static_cast<double>(with_reads.size() - 2 * quarter);
}

std::vector<std::int32_t> pooled_control(const std::vector<std::vector<std::int64_t>> &normals,
                                         PoolRule rule) {
    // Must come first: both rules read normals[0] and would go out of bounds on an empty or uneven
    // panel.
    check_panel(normals);
    if (normals.size() == 1) return summed(normals);  // one normal is its own pool
    return rule == PoolRule::sum ? summed(normals) : medians(normals);
}

}  // namespace copyhmm
