#include "mappability_track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "bed_regions.h"
#include "errors.h"
#include "numbers.h"
#include "text_lines.h"

namespace cli {

namespace {

// The score sums of one reference's windows, added interval by interval in the track's order.
struct WindowSums {
    const std::vector<Interval> *windows;
    std::vector<double> weighted;        // score times covered bases
    std::vector<std::int64_t> covered;   // bases covered
    std::size_t first = 0;               // the first window that may meet the next interval
    Interval previous{-1, -1};           // the interval before on this reference
    long previous_line = 0;

    explicit WindowSums(const std::vector<Interval> &w)
        : windows(&w), weighted(w.size(), 0.0), covered(w.size(), 0) {}

    // Intervals come sorted and disjoint, so the windows they meet never move back.
    void add(const Interval &iv, double score) {
        const std::vector<Interval> &w = *windows;
        while (first < w.size() && w[first].end <= iv.start) ++first;
        for (std::size_t j = first; j < w.size() && w[j].start < iv.end; ++j) {
            const std::int64_t bases = std::min(iv.end, w[j].end) - std::max(iv.start, w[j].start);
            weighted[j] += score * double(bases);
            covered[j] += bases;
        }
    }
};

double track_score(const LineReader &in, std::string_view field) {
    const auto score = to_finite_double(field);
    if (!score || !(*score >= 0.0 && *score <= 1.0))
        throw WorkError(in.at_line("score '" + std::string(field) +
                                   "' is not a number from 0 to 1"));
    return *score;
}

// An interval that starts before the end of the one before it on its sequence.
void check_order(const LineReader &in, const WindowSums &sums, const Interval &iv,
                 const std::string &chrom) {
    const Interval &p = sums.previous;
    if (iv.start < p.start)
        throw WorkError(in.at_line("the intervals of " + chrom + " are not sorted: start " +
                                   std::to_string(iv.start) + " comes after start " +
                                   std::to_string(p.start) + " (line " +
                                   std::to_string(sums.previous_line) + ")"));
    if (iv.start < p.end)
        throw WorkError(in.at_line("the interval overlaps the one before on " + chrom + " (line " +
                                   std::to_string(sums.previous_line) + ", ending at " +
                                   std::to_string(p.end) + ")"));
}

}  // namespace

MappabilityMeans read_mappability(const std::string &path, const std::vector<Reference> &refs,
                                  const std::vector<std::vector<Interval>> &windows) {
    std::map<std::string, std::size_t, std::less<>> index;
    for (std::size_t i = 0; i < refs.size(); ++i) index.emplace(refs[i].name, i);
    std::vector<WindowSums> sums(windows.begin(), windows.end());
    MappabilityMeans out;
    bool any = false;
    LineReader in(path, "mappability track");
    std::string line;
    while (in.next(line)) {
        if (bed_line_skipped(line)) continue;
        const auto fields = split_tabs(line);
        if (fields.size() < 4)
            throw WorkError(in.at_line("expected at least 4 tab-separated fields (chrom, start, "
                                       "end, score), found " + std::to_string(fields.size())));
        const auto ref = index.find(fields[0]);
        if (ref == index.end()) {
            ++out.skipped;
            continue;
        }
        any = true;
        const Interval iv = bed_interval(in, fields, refs[ref->second]);
        const double score = track_score(in, fields[3]);
        WindowSums &s = sums[ref->second];
        check_order(in, s, iv, refs[ref->second].name);
        s.add(iv, score);
        s.previous = iv;
        s.previous_line = in.line_number();
    }
    // A track of another naming (1 against chr1) would leave every window without a value.
    if (!any)
        throw WorkError("mappability track '" + path +
                        "' has no interval on a sequence of the BAM files");
    for (const WindowSums &s : sums) {
        std::vector<double> mean(s.covered.size());
        for (std::size_t j = 0; j < mean.size(); ++j)
            mean[j] = s.covered[j] > 0 ? s.weighted[j] / double(s.covered[j]) : std::nan("");
        out.mean.push_back(std::move(mean));
    }
    return out;
}

}  // namespace cli
