// Every message with which a window table is refused, in one place.
#ifndef COPYHMM_TABLE_MESSAGES_H
#define COPYHMM_TABLE_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/rules.h"
#include "table/window_table.h"

namespace copyhmm::table {

// Names the rows of one table in messages: "counts.tsv, line 7" for a text table,
// "window 7" for columns.
class RowNames {
public:
    static RowNames lines_of(const std::string &source) { return RowNames(source, "line"); }
    static RowNames windows() { return RowNames("", "window"); }
    std::string at(std::size_t row) const;   // "counts.tsv, line 7" or "window 7"
    std::string row(std::size_t row) const;  // "line 7" or "window 7"
    std::string whole() const;               // "counts.tsv: " or ""

private:
    RowNames(std::string source, const char *unit) : source_(std::move(source)), unit_(unit) {}
    std::string source_;
    const char *unit_;
};

// A field as shown in messages: '3.5', or "an empty field"; long fields are shortened.
std::string shown_field(std::string_view text);
// A number as shown in messages: its shortest exact decimal form, NA/NaN, Inf or -Inf.
std::string shown_number(double v);

TableError cannot_open(const std::string &path, int error);
TableError cannot_read(const std::string &path, int error);
TableError gzip_damaged(const std::string &source, const char *detail);
TableError gzip_truncated(const std::string &source);
TableError no_header(const RowNames &rows);
TableError nul_byte(const RowNames &rows, std::size_t line);
TableError missing_columns(const RowNames &rows, std::size_t line,
                           const std::vector<std::string> &names);
TableError column_twice(const RowNames &rows, std::size_t line, const char *name);
TableError field_count(const RowNames &rows, std::size_t line, std::size_t found,
                       std::size_t expected, bool row_names);
TableError blank_line_inside(const RowNames &rows, std::size_t blank, std::size_t next);
TableError not_a_number(const RowNames &rows, std::size_t row, const char *column,
                        const std::string &shown);
TableError not_whole(const RowNames &rows, std::size_t row, const char *column, Quantity q,
                     const std::string &shown);
TableError not_a_fraction(const RowNames &rows, std::size_t row, const char *column,
                          const std::string &shown);
TableError empty_chrom(const RowNames &rows, std::size_t row);
TableError chrom_not_a_field(const RowNames &rows, std::size_t row);
TableError counts_too_large(const RowNames &rows, std::size_t row, std::int64_t total);
TableError end_not_after_start(const RowNames &rows, std::size_t row, std::int64_t start,
                               std::int64_t end);
TableError overlaps_previous(const RowNames &rows, std::size_t row, std::int64_t start,
                             std::int64_t previous_end, std::size_t previous_row);
TableError chrom_again(const RowNames &rows, std::size_t row, const std::string &name,
                       const std::string &previous);
TableError no_windows(const RowNames &rows);
TableError chrom_names_length(std::size_t names, std::size_t windows);

}  // namespace copyhmm::table

#endif
