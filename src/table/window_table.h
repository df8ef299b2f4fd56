// The window table: the one reader and validator of the windows that both front ends segment.
//
// ---- The rules of a window table (the one place they are written) ----
//
// A window table is tab-separated text, plain or gzip-compressed (recognised by its content, not
// its name; members one after another, as bgzip writes them, are one table; a damaged or
// truncated compressed file is refused, never read as a shorter table).
//
// Header. The first line names the columns; chrom, start, end, sample and control must each
//   appear once, in any order (a required column named twice is refused); other columns are
//   ignored. A header with one field fewer than the rows, as R's write.table() writes it with
//   row names, is accepted: the first field of every row is then a row name and is ignored.
// Rows. One window per line, with as many fields as the first row (the header's count, or one
//   more with row names).
//   - chrom: the chromosome's name, not empty. The windows of a chromosome must be together;
//     chromosomes keep the order in which they first appear.
//   - start, end: whole numbers from 0 to 2^53 (9007199254740992), start below end (a window of
//     no width is refused). Within a chromosome each window starts at or after the end of the
//     window before it: windows increase and do not overlap, so their midpoints strictly
//     increase.
//   - sample, control: read counts, whole numbers from 0 to 2147483647, and sample + control at
//     most 2147483647.
// Accepted as written by R and common tools: a UTF-8 byte-order mark; CRLF line ends; a last line
//   without a line end; blank lines (empty, or only spaces and tabs) at the end, but not a blank
//   line with rows after it; fields, header names included, in double quotes ("chr1", "12"; no
//   tab or line end inside); spaces around a field (" 12 "); whole numbers in scientific
//   notation or with a zero fractional part (1e+05, 1.5e3, 3.0). Not accepted: 3.5, -1, 1e-1,
//   NA, Inf, hex, empty fields in the four numeric columns, NUL bytes, a table with no windows.
// Optional columns. gc, n_fraction and mappability, each at most once (named twice is refused):
//   fractions from 0 to 1 in decimal notation (0.25, 1, 2.5e-1; quoted and spaced as above), or
//   NA for a window without a value. Anything else is refused like the columns above: 1.2, -0.1,
//   an empty field, NaN, Inf, hex. gc is the G+C share of the window's A, C, G and T bases,
//   n_fraction the share of its bases that are N (or another letter than A, C, G and T), and
//   mappability the mean mappability score over the part of the window a track covers. A table
//   without such a column has none of its values (an empty vector, not one of NAs).
// Data frames and vectors from R take the same rules on columns already typed as numbers (NA,
//   NaN and Inf are not numbers; in the optional columns NA and NaN are NA, Inf is refused);
//   chromosome names are taken as given.
// Every refusal names where it is: "counts.tsv, line 7, column 'sample': '3.5' is not a whole
//   count from 0 to 2147483647" for a file (lines counted from 1 as in the file, the header being
//   line 1), "window 7, column 'sample': ..." for columns; "counts.tsv, line 7, column 'gc':
//   '1.2' is not a fraction from 0 to 1 (or NA)" for the optional columns.
#ifndef COPYHMM_TABLE_WINDOW_TABLE_H
#define COPYHMM_TABLE_WINDOW_TABLE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace copyhmm {

// The windows of a valid table, chromosome by chromosome in order of first appearance.
struct WindowTable {
    std::vector<std::string> chrom_names;
    // Chromosome c holds windows chrom_first[c] .. chrom_first[c + 1] - 1 (chrom_names.size() + 1
    // entries).
    std::vector<std::size_t> chrom_first;
    std::vector<std::int64_t> start, end;  // as written in the table
    std::vector<std::int32_t> sample, control;
    // Optional per-window covariates, fractions in [0, 1], NaN where a window has none (NA);
    // empty when the table has no such column. gc: the G+C share of the window's A/C/G/T
    // bases; n_fraction: the share of N bases; mappability: the mean mappability score.
    std::vector<double> gc, n_fraction, mappability;
    std::size_t size() const { return start.size(); }
    // The optional columns by their place in kCovariateNames.
    std::vector<double> &covariate(std::size_t k) {
        return k == 0 ? gc : k == 1 ? n_fraction : mappability;
    }
    const std::vector<double> &covariate(std::size_t k) const {
        return const_cast<WindowTable &>(*this).covariate(k);
    }
};

// The optional columns' names, in the order the outputs write them after control.
constexpr std::size_t kCovariateCount = 3;
constexpr const char *kCovariateNames[kCovariateCount] = {"gc", "n_fraction", "mappability"};

// Thrown for every refusal; what() is the complete message for the user.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table in the file at `path` (plain or gzip-compressed). Messages begin with the path.
// Its rows are read in pieces on up to threads threads; the same table, or the same refusal,
// whatever it is.
WindowTable read_window_table(const std::string &path, int threads = 1);
// The same from what is left to read in fd (standard input, say), named `name` in errors.
WindowTable read_window_table_from(int fd, const std::string &name, int threads = 1);

// The table held in bytes[0 .. n-1] (plain or gzip-compressed); `source` names it in messages.
WindowTable parse_window_table(const char *bytes, std::size_t n, const std::string &source,
                               int threads = 1);

// The windows of R's data frames and vectors: n windows, coordinates and counts as doubles (NaN
// for NA). Messages name the window from 1 and the column: "window 4, column 'sample': ...".
WindowTable window_table_from_columns(const std::vector<std::string> &chrom, const double *start,
                                      const double *end, const double *sample,
                                      const double *control, std::size_t n);
// The same with the optional columns: covariates[k] holds the n values of the column
// kCovariateNames[k] (NaN for NA), or is null when the windows have no such column.
WindowTable window_table_from_columns(const std::vector<std::string> &chrom, const double *start,
                                      const double *end, const double *sample,
                                      const double *control, std::size_t n,
                                      const double *const covariates[kCovariateCount]);

}  // namespace copyhmm

#endif
