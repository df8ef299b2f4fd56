/*
 * Undoes the purity mixture to turn a segment's mean log2 ratio into a copy number, then decides
 * whether that number sits far enough between two integers to be subclonal. segment_levels gathers
 * the window count and spread that read_segment_level needs; both start from an unread level, so a
 * skipped segment stays NaN.
 */
#include "pipeline/segment_levels.h"

#include <cmath>

#include "models/model_table.h"

namespace copyhmm {

namespace {

SegmentLevel unread() {
    SegmentLevel s;
    s.copies = s.cellular_fraction = std::nan("");
    return s;
}

}  // namespace

SegmentLevel read_segment_level(double mean, double sd, int n, int normal, double purity) {
    SegmentLevel s = unread();
    if (n < SEGMENT_LEVEL_MIN_WINDOWS || normal < 1 || !std::isfinite(mean) || !(purity > 0.0))
        return s;
    // The tumour and normal cells' mixture: 2^mean = purity c / normal + 1 - purity.
    const double ratio = std::exp2(mean);
    s.copies = normal * (ratio - (1.0 - purity)) / purity;
    // The slope of copies in the mean, normal * ratio * ln 2 / purity, times the mean's standard
    // error.
    const double se = normal * ratio * std::log(2.0) * sd / (purity * std::sqrt(n));
    const double below = std::floor(s.copies), above = below + 1.0;
    const double offset = std::fmin(s.copies - below, above - s.copies);
    // Negated so that a NaN standard error also ends here; copies stays set on this return.
    if (!(below >= 0.0) || offset < SUBCLONAL_MIN_OFFSET || !(offset > SUBCLONAL_MIN_Z * se))
        return s;
    // The cells carry the change from the copy number on the normal side to the other one.
    const double near = s.copies > normal ? below : above, far = s.copies > normal ? above : below;
    s.subclonal = true;
    // With normal 2, copies 1.4 has near 2 and far 1, giving 0.6; copies 2.4 has near 2 and far 3,
    // giving 0.4.
    s.cellular_fraction = (s.copies - near) / (far - near);
    return s;
}

std::vector<SegmentLevel> segment_levels(const Segmentation &g) {
    std::vector<SegmentLevel> out(g.segments.size(), unread());
    if (!model_contract(g.plan.fit.model).has_purity) return out;
    for (std::size_t j = 0; j < g.segments.size(); ++j) {
        const Segment &s = g.segments[j];
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (std::size_t i = s.first; i <= s.last; ++i) {
            if (g.state[i] < 0 || !std::isfinite(g.log2_ratio[i])) continue;
            const double d = g.log2_ratio[i] - s.mean_log2_ratio;
            sum += d;
            squares += d * d;
            ++n;
        }
        if (n < 2) continue;
        // Subtracting sum * sum / n corrects for any gap between the stored mean and these
        // windows' own.
        const double sd = std::sqrt((squares - sum * sum / n) / (n - 1));
        out[j] = read_segment_level(s.mean_log2_ratio, sd, n, normal_copies(g.plan, s.chrom),
                                    g.plan.fit.purity);
    }
    return out;
}

}  // namespace copyhmm
