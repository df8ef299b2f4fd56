/*
 * Words each refusal of a table and returns it as a TableError, leaving the throw to the caller.
 * RowNames settles how a place is named: at() gives the source and row, row() leaves the source
 * out when a second row is mentioned in the same message, and whole() serves refusals that concern
 * no single row. Messages about one column start with column_at, and offending numbers arrive
 * already turned into text, as shown_number does for doubles.
 */
#include "table/messages.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace copyhmm::table {

namespace {

constexpr std::size_t kShownMost = 40;  // longer fields are cut to this many bytes and "..."
constexpr const char *kRequired = "chrom, start, end, sample and control";

// Ends in a colon and a space, ready for the finding: "window 7, column 'end': ".
std::string column_at(const RowNames &rows, std::size_t row, const char *column) {
    return rows.at(row) + ", column '" + column + "': ";
}

// Puts "and" before the last name and commas between the others: three names give "'a', 'b' and
// 'c'", one name stands alone, and an empty list gives an empty string.
std::string quoted_list(const std::vector<std::string> &names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += "'" + names[i] + "'";
    }
    return out;
}

}  // namespace

std::string RowNames::at(std::size_t row) const {
    // The parameter hides the method of the same name, hence this->. An empty source means
    // columns, whose rows are named without a prefix.
    return source_.empty() ? this->row(row) : source_ + ", " + this->row(row);
}

// The inner parentheses make a std::string first; unit_ + " " would try to add two pointers and
// not compile.
std::string RowNames::row(std::size_t row) const { return unit_ + (" " + std::to_string(row)); }

std::string RowNames::whole() const { return source_.empty() ? "" : source_ + ": "; }

std::string shown_field(std::string_view text) {
    if (text.empty()) return "an empty field";
    // A field of exactly 40 bytes is shown whole; one of 41 loses its last byte and gains the dots
    // inside the quotes.
    if (text.size() > kShownMost) return "'" + std::string(text.substr(0, kShownMost)) + "...'";
    return "'" + std::string(text) + "'";
}

std::string shown_number(double v) {
    // NaN and the infinities are handled first because to_chars would write them as "nan" and
    // "inf", not in R's spelling.
    if (std::isnan(v)) return "NA/NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion always fits and r.ec needs no test.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating NUL, so the string is built from the range that ends at
    // r.ptr.
    return std::string(buf, r.ptr);
}

// Takes the errno value as an argument, so the caller reads it right after the failed call, before
// other work can change it.
TableError cannot_open(const std::string &path, int error) {
    return TableError(path + ": cannot open the file: " + std::strerror(error));
}

TableError cannot_read(const std::string &path, int error) {
    return TableError(path + ": cannot read the file: " + std::strerror(error));
}

TableError gzip_damaged(const std::string &source, const char *detail) {
    // zlib's msg may be null, and appending a null pointer to a string is undefined, so a fixed
    // text stands in.
    return TableError(source + ": the gzip-compressed data are damaged (" +
                      (detail != nullptr ? detail : "no detail") + ")");
}

TableError gzip_truncated(const std::string &source) {
    return TableError(source + ": the gzip-compressed data end early; the file is truncated");
}

TableError no_header(const RowNames &rows) {
    return TableError(rows.whole() +
                      "the table is empty; its first line must be a header naming "
                      "the columns " +
                      kRequired);
}

TableError nul_byte(const RowNames &rows, std::size_t line) {
    return TableError(rows.at(line) + ": holds a NUL byte; this is not a text table");
}

// The plural follows the number of names: "column 'end'" for one, "columns 'start' and 'end'" for
// two.
TableError missing_columns(const RowNames &rows, std::size_t line,
                           const std::vector<std::string> &names) {
    return TableError(rows.at(line) + ": the header lacks the column" +
                      (names.size() > 1 ? "s " : " ") + quoted_list(names) +
                      "; its first line must be a header naming the columns " + kRequired);
}

TableError column_twice(const RowNames &rows, std::size_t line, const char *name) {
    return TableError(rows.at(line) + ": column '" + name + "' appears twice in the header");
}

// With row_names, expected already counts the row name: a header of 5 columns is passed as 6 and
// the message says 5 again.
TableError field_count(const RowNames &rows, std::size_t line, std::size_t found,
                       std::size_t expected, bool row_names) {
    return TableError(
        rows.at(line) + ": " + std::to_string(found) +
        " tab-separated fields where the rows have " + std::to_string(expected) +
        (row_names ? " (a row name and the header's " + std::to_string(expected - 1) + " columns)"
                   : " (the header's columns)"));
}

// Reported at the blank line; next is the later row that shows the blank did not end the table.
TableError blank_line_inside(const RowNames &rows, std::size_t blank, std::size_t next) {
    return TableError(rows.at(blank) + ": a blank line with rows after it (" + rows.row(next) +
                      "); blank lines may only end the table");
}

TableError not_a_number(const RowNames &rows, std::size_t row, const char *column,
                        const std::string &shown) {
    return TableError(column_at(rows, row, column) + shown + " is not a number");
}

// The upper limit comes from most(q), so the message follows the range that is checked: 3.5 in
// 'sample' reads "3.5 is not a whole count from 0 to 2147483647".
TableError not_whole(const RowNames &rows, std::size_t row, const char *column, Quantity q,
                     const std::string &shown) {
    return TableError(column_at(rows, row, column) + shown + " is not a whole " +
                      (q == Quantity::count ? "count" : "number") + " from 0 to " +
                      std::to_string(most(q)));
}

TableError not_a_fraction(const RowNames &rows, std::size_t row, const char *column,
                          const std::string &shown) {
    return TableError(column_at(rows, row, column) + shown +
                      " is not a fraction from 0 to 1 (or NA)");
}

TableError empty_chrom(const RowNames &rows, std::size_t row) {
    return TableError(column_at(rows, row, "chrom") + "the chromosome name is empty");
}

// The name itself is left out, as its tab or line end would break up the message.
TableError chrom_not_a_field(const RowNames &rows, std::size_t row) {
    return TableError(column_at(rows, row, "chrom") +
                      "the chromosome name holds a tab or a line end");
}

// The total is 64-bit because it is by definition past the 32-bit limit, such as 2147483647 + 1 =
// 2147483648.
TableError counts_too_large(const RowNames &rows, std::size_t row, std::int64_t total) {
    return TableError(rows.at(row) + ", columns 'sample' and 'control': together " +
                      std::to_string(total) + " reads, more than " + std::to_string(kCountMost) +
                      " in a window");
}

// Covers equality too: a window from 100 to 100 is empty and is refused.
TableError end_not_after_start(const RowNames &rows, std::size_t row, std::int64_t start,
                               std::int64_t end) {
    return TableError(column_at(rows, row, "end") + "end " + std::to_string(end) +
                      " is not above start " + std::to_string(start) +
                      "; a window must end after it starts");
}

// Blames the later window's start and points back to previous_row, whose end it falls below.
TableError overlaps_previous(const RowNames &rows, std::size_t row, std::int64_t start,
                             std::int64_t previous_end, std::size_t previous_row) {
    return TableError(column_at(rows, row, "start") + "start " + std::to_string(start) +
                      " is below the end " + std::to_string(previous_end) +
                      " of the window before (" + rows.row(previous_row) +
                      "); the windows of a chromosome must be in increasing order and must not "
                      "overlap");
}

// previous is the chromosome just before this row, not the place where name first stood: chr1,
// chr2, chr1 gives "chromosome chr1 appears again after chr2".
TableError chrom_again(const RowNames &rows, std::size_t row, const std::string &name,
                       const std::string &previous) {
    return TableError(column_at(rows, row, "chrom") + "chromosome " + name +
                      " appears again after " + previous +
                      "; the windows of a chromosome must be together");
}

TableError no_windows(const RowNames &rows) {
    return TableError(rows.whole() + "the table holds no windows");
}

// Takes no RowNames, since the mismatch belongs to the whole column and is found before any row is
// read.
TableError chrom_names_length(std::size_t names, std::size_t windows) {
    return TableError("column 'chrom' holds " + std::to_string(names) + " names for " +
                      std::to_string(windows) + " windows");
}

}  // namespace copyhmm::table
