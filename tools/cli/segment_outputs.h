// The three tables 'copyhmm segment' writes:
//   PREFIX.segments.seg  IGV's segment format: ID, chrom, loc.start, loc.end, num.mark, seg.mean
//   PREFIX.windows.tsv   every window of the input with its state, copy ratio and log2 ratio
//                        (NA for the windows dropped because both counts are 0)
//   PREFIX.params.tsv    per chromosome: the fitted parameters (NA where every window was
//                        dropped), then the genome's c0, coordinate unit and starting values
// Real numbers carry 17 significant digits, enough to read back the exact double; the .seg and
// windows tables are the same, byte for byte, as the R package's write_seg() and
// write_windows() of the same segmentation.
#ifndef COPYHMM_CLI_SEGMENT_OUTPUTS_H
#define COPYHMM_CLI_SEGMENT_OUTPUTS_H

#include <cstdio>
#include <string>
#include <vector>

#include "segmentation.h"
#include "window_table.h"

namespace cli {

void write_segments(std::FILE *out, const std::string &id, const std::vector<ChromWindows> &table,
                    const GenomeSegmentation &g);
void write_windows(std::FILE *out, const std::vector<ChromWindows> &table,
                   const GenomeSegmentation &g);
void write_params(std::FILE *out, const std::vector<ChromWindows> &table,
                  const GenomeSegmentation &g);

}  // namespace cli

#endif
