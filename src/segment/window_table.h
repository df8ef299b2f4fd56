// Placeholder of the window-table API while its reader is built on another branch.
#ifndef COPYHMM_SEGMENT_WINDOW_TABLE_H
#define COPYHMM_SEGMENT_WINDOW_TABLE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace copyhmm {

// Parallel columns: index i of start, end, sample and control describes one window.
struct WindowTable {
    std::vector<std::string> chrom_names;
    // TableBuilder fills a column of this name with each chromosome's first window index and a
    // closing total: 3 windows, then 2, give {0, 3, 5}.
    std::vector<std::size_t> chrom_first;
    std::vector<std::int64_t> start, end;
    std::vector<std::int32_t> sample, control;
    // Counts by start alone, so the other per-window columns must keep the same length.
    std::size_t size() const { return start.size(); }
};

struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

WindowTable read_window_table(const std::string &path);
WindowTable parse_window_table(const char *bytes, std::size_t n, const std::string &source);
WindowTable window_table_from_columns(const std::vector<std::string> &chrom, const double *start,
                                      const double *end, const double *sample,
                                      const double *control, std::size_t n);

}  // namespace copyhmm

#endif
