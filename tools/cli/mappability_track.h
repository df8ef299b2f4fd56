// The mappability of windows from a track: BED or bedGraph text, tab-separated chrom, start,
// end (0-based, half-open) and the score in the fourth field, from 0 to 1; further fields
// ignored; blank, '#', 'track' and 'browser' lines skipped.
#ifndef COPYHMM_CLI_MAPPABILITY_TRACK_H
#define COPYHMM_CLI_MAPPABILITY_TRACK_H

#include <cstddef>
#include <string>
#include <vector>

#include "windows.h"

namespace cli {

struct MappabilityMeans {
    // Per reference (refs' order), per window: the mean score over the window's bases that the
    // track covers, each base weighing alike; NaN where it covers none.
    std::vector<std::vector<double>> mean;
    std::size_t skipped = 0;  // intervals on sequences the BAM files do not list
};

// Reads the track at path for windows[tid], the sorted, disjoint windows of refs[tid]. Throws
// WorkError naming the line for a malformed line, a score outside [0, 1], an interval past the
// end of its sequence, or one that starts before the end of the one before it on its sequence
// (unsorted or overlapping); and when no interval lies on a sequence of the BAM files.
MappabilityMeans read_mappability(const std::string &path, const std::vector<Reference> &refs,
                                  const std::vector<std::vector<Interval>> &windows);

}  // namespace cli

#endif
