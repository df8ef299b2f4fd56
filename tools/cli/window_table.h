// The window table: a tab-separated file with a header line naming the columns chrom, start,
// end, sample and control (in any order; further columns are ignored), then one window a line,
// windows of a chromosome together and in increasing order of their start. Written by 'count', read by
// 'segment' and by the R package.
#ifndef COPYHMM_CLI_WINDOW_TABLE_H
#define COPYHMM_CLI_WINDOW_TABLE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "windows.h"

namespace cli {

// The windows of one chromosome, in file order.
struct ChromWindows {
    std::string name;
    std::vector<Interval> windows;
    std::vector<int> sample, control;
};

void write_window_header(std::FILE *out);
// The five fields of a window, without the line end, so that later tables can add columns.
void write_window_fields(std::FILE *out, const std::string &chrom, const Interval &w,
                         std::uint64_t sample, std::uint64_t control);

// The chromosomes in order of their first line. Throws WorkError naming the line for a missing
// header, a row with the wrong number of fields, a bad number (counts must be integers from 0
// to 2147483647, their sum too; coordinates integers with 0 <= start < end), a chromosome whose rows are
// split by another's, or a start not above the one before it.
std::vector<ChromWindows> read_window_table(const std::string &path);

}  // namespace cli

#endif
