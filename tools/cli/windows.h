// Where reads are counted: the reference sequences shared by both BAM files, and per sequence
// the windows, fixed-size bins of the grid [i*N, (i+1)*N) clipped to the regions counted.
#ifndef COPYHMM_CLI_WINDOWS_H
#define COPYHMM_CLI_WINDOWS_H

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct Reference {
    std::string name;
    std::int64_t length;
};

// Half-open [start, end), 0-based.
struct Interval {
    std::int64_t start, end;
};

// Per reference (same index as the reference list), sorted disjoint intervals.
using RegionSet = std::vector<std::vector<Interval>>;

// Every reference whole: [0, length).
RegionSet whole_references(const std::vector<Reference> &refs);

// The windows of one reference: each bin [i*bin_size, (i+1)*bin_size) that meets a region,
// clipped to that region (and so to the sequence length; the last bin ends there). A bin that
// meets two regions gives two windows. regions must be sorted and disjoint.
std::vector<Interval> windows_in(const std::vector<Interval> &regions, std::int64_t bin_size);

}  // namespace cli

#endif
