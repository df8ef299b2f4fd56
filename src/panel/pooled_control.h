// One control column from a panel of normals: the normals' counts for the same windows, combined
// window by window.
//
// sum     each window's counts added: the reads of all normals, as if one library.
// median  each normal scaled to the panel's typical depth, then each window's median of the
//         scaled counts (the mean of the two middle ones for an even number of normals), rounded
//         to the nearest whole count, halves to even. A normal's depth is the mean of the middle
//         half, by rank, of its counts over the windows with reads: a CNV of its own, its sex
//         chromosomes or a few piled-up windows fall outside that half and do not move it, and
//         unlike a median of whole counts it resolves depths finer than one read. The panel's
//         depth is the median of the normals' depths, so the column has the magnitude of one
//         typical normal whatever the panel's size; one normal is returned unchanged.
//
// Every count must be a whole number from 0 to 2147483647, as a window table holds it, and so
// must every pooled count.
#ifndef COPYHMM_PANEL_POOLED_CONTROL_H
#define COPYHMM_PANEL_POOLED_CONTROL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace copyhmm {

enum class PoolRule { sum, median };

// "sum" or "median"; nothing for another name.
std::optional<PoolRule> pool_rule_named(const std::string &name);

// A refusal of a panel. window() and normal() are the 0-based window and normal it concerns, if
// any; reason() the message without the window, what() the message with it ("window 7: ...",
// counted from 1). The normal is named in both ("normal 2", counted from 1).
class PanelError : public std::runtime_error {
public:
    PanelError(std::optional<std::size_t> window, std::optional<std::size_t> normal,
               const std::string &reason);
    std::optional<std::size_t> window() const { return window_; }
    std::optional<std::size_t> normal() const { return normal_; }
    const std::string &reason() const { return reason_; }

private:
    std::optional<std::size_t> window_, normal_;
    std::string reason_;
};

// The depth of one normal as the median rule measures it; NaN when no window has reads.
double normal_depth(const std::vector<std::int64_t> &counts);

// The control column of normals[j][i] (normal j, window i) under rule. Refused: no normal,
// normals of different lengths, a count outside 0 .. 2147483647, a pooled count above it, and
// under the median rule a normal without reads.
std::vector<std::int32_t> pooled_control(const std::vector<std::vector<std::int64_t>> &normals,
                                         PoolRule rule);

}  // namespace copyhmm

#endif
