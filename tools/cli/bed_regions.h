// The regions file of 'count --regions': BED, tab-separated chrom, start, end (0-based,
// half-open), further fields ignored; blank, '#', 'track' and 'browser' lines skipped.
#ifndef COPYHMM_CLI_BED_REGIONS_H
#define COPYHMM_CLI_BED_REGIONS_H

#include <string>
#include <vector>

#include "windows.h"

namespace cli {

// The regions per reference, sorted, with overlapping and touching regions merged. Throws
// WorkError with the line number for a malformed line, a sequence not among refs, or a region
// past the end of its sequence.
RegionSet read_bed_regions(const std::string &path, const std::vector<Reference> &refs);

}  // namespace cli

#endif
