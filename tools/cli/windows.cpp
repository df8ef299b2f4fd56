#include "windows.h"

#include <algorithm>

namespace cli {

RegionSet whole_references(const std::vector<Reference> &refs) {
    RegionSet out;
    out.reserve(refs.size());
    for (const auto &r : refs) {
        out.emplace_back();
        if (r.length > 0) out.back().push_back({0, r.length});
    }
    return out;
}

std::vector<Interval> windows_in(const std::vector<Interval> &regions, std::int64_t bin_size) {
    std::vector<Interval> out;
    for (const auto &region : regions) {
        // Each step compares differences, so no sum passes the region's end and nothing
        // overflows even for a bin size near the top of the 64-bit range.
        std::int64_t bin_start = region.start - region.start % bin_size;
        while (true) {
            const bool last = region.end - bin_start <= bin_size;
            const std::int64_t bin_end = last ? region.end : bin_start + bin_size;
            out.push_back({std::max(bin_start, region.start), bin_end});
            if (last) break;
            bin_start = bin_end;
        }
    }
    return out;
}

}  // namespace cli
