// The window table as 'count' writes it, one window a line as its reads are counted: a header
// naming the columns chrom, start, end, sample and control (and the optional gc, n_fraction
// and mappability after them), then the windows. The rules by which 'segment' and the R
// package read it are the segmentation layer's (src/table/window_table.h).
#ifndef COPYHMM_CLI_WINDOW_TABLE_H
#define COPYHMM_CLI_WINDOW_TABLE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "windows.h"

namespace cli {

// The header line; with_gc adds the columns gc and n_fraction, with_mappability mappability.
void write_window_header(std::FILE *out, bool with_gc = false, bool with_mappability = false);
// The five fields of a window, without the line end, so that later tables can add columns.
void write_window_fields(std::FILE *out, const std::string &chrom, const Interval &w,
                         std::uint64_t sample, std::uint64_t control);
// One more field: a tab and v in the fewest digits that read back as v, or NA for NaN.
void write_fraction_field(std::FILE *out, double v);

}  // namespace cli

#endif
