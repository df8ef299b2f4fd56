// The regions file of 'count --regions': BED, tab-separated chrom, start, end (0-based,
// half-open), further fields ignored; blank, '#', 'track' and 'browser' lines skipped.
#ifndef COPYHMM_CLI_BED_REGIONS_H
#define COPYHMM_CLI_BED_REGIONS_H

#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace cli {

class LineReader;

// Whether a BED line carries no interval: blank, '#', 'track' and 'browser' lines.
bool bed_line_skipped(const std::string &line);
// The interval of a BED line's start and end fields (fields[1] and fields[2]) on r: whole
// numbers, 0 <= start < end <= r's length; WorkError naming the line otherwise.
Interval bed_interval(const LineReader &in, const std::vector<std::string_view> &fields,
                      const Reference &r);

// The regions per reference, sorted, with overlapping and touching regions merged. Throws
// WorkError with the line number for a malformed line, a sequence not among refs, or a region
// past the end of its sequence.
RegionSet read_bed_regions(const std::string &path, const std::vector<Reference> &refs);

}  // namespace cli

#endif
