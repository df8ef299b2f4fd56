/*
 * Turns a BED file into one sorted, disjoint list of regions per reference sequence. Lines are
 * filtered, split at tabs and looked up by sequence name, and their intervals gather in file
 * order; only after the last line is each list sorted and merged. The result is indexed like the
 * refs passed in, so a sequence the file does not mention keeps an empty list. The first bad line
 * ends the reading with a WorkError.
 */
#include "bed_regions.h"

#include <algorithm>
#include <map>

#include "errors.h"
#include "numbers.h"
#include "text_lines.h"

namespace cli {

namespace {

void sort_and_merge(std::vector<Interval> &regions) {
    // Ordering by start alone is enough, because the merge below takes the larger end whichever of
    // two equal starts comes first.
    std::sort(regions.begin(), regions.end(),
              [](const Interval &a, const Interval &b) { return a.start < b.start; });
    std::vector<Interval> merged;
    for (const auto &r : regions) {
        // With <=, touching intervals join as well: [0,100) and [100,200) become [0,200). The max
        // keeps an outer end, so [0,100) followed by [10,20) stays [0,100).
        if (!merged.empty() && r.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    regions.swap(merged);
}

}  // namespace

bool bed_line_skipped(const std::string &line) {
    return line.empty() || line[0] == '#' || line.rfind("track", 0) == 0 ||
           line.rfind("browser", 0) == 0;
}

Interval bed_interval(const LineReader &in, const std::vector<std::string_view> &fields,
                      const Reference &r) {
    const auto start = to_integer(fields[1]);
    const auto end = to_integer(fields[2]);
    if (!start || *start < 0)
        throw WorkError(in.at_line("start '" + std::string(fields[1]) +
                                   "' is not a non-negative integer"));
    if (!end || *end <= *start)
        throw WorkError(in.at_line("end '" + std::string(fields[2]) +
                                   "' is not an integer greater than the start"));
    // The end is exclusive, so it may equal the length: on a sequence of 1000 bases, 1000 passes
    // and 1001 is refused.
    if (*end > r.length)
        throw WorkError(in.at_line("end " + std::to_string(*end) + " is past the end of " +
                                   r.name + " (length " + std::to_string(r.length) + ")"));
    return {*start, *end};
}

RegionSet read_bed_regions(const std::string &path, const std::vector<Reference> &refs) {
    std::map<std::string, std::size_t, std::less<>> index;
    for (std::size_t i = 0; i < refs.size(); ++i) index.emplace(refs[i].name, i);
    RegionSet regions(refs.size());
    LineReader in(path, "regions file");
    std::string line;
    bool any = false;
    while (in.next(line)) {
        if (bed_line_skipped(line)) continue;
        any = true;
        const auto fields = split_tabs(line);
        if (fields.size() < 3)
            throw WorkError(in.at_line("expected at least 3 tab-separated fields (chrom, start, "
                                       "end), found " + std::to_string(fields.size())));
        const auto ref = index.find(fields[0]);
        if (ref == index.end())
            throw WorkError(in.at_line("sequence '" + std::string(fields[0]) +
                                       "' is not in the BAM files"));
        regions[ref->second].push_back(bed_interval(in, fields, refs[ref->second]));
    }
    // Counting nothing would write a table of no windows, which nothing can segment.
    if (!any) throw WorkError("regions file '" + path + "' holds no regions");
    for (auto &per_ref : regions) sort_and_merge(per_ref);
    return regions;
}

}  // namespace cli
