// A window table from its text: lines, tab-separated fields, the header's columns, and each
// field's number, handed to the rules row by row.
#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/parallel_for.h"
#include "table/gzip.h"
#include "table/join.h"
#include "table/messages.h"
#include "table/numbers.h"
#include "table/rules.h"
#include "table/window_table.h"

namespace copyhmm {

namespace {

using table::Quantity;
using table::RowNames;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char *kColumns[] = {"chrom", "start", "end", "sample", "control"};
constexpr std::size_t kChrom = 0, kStart = 1, kEnd = 2, kSample = 3, kControl = 4;
constexpr std::size_t kRequired = 5;

// The lines of a text, numbered from 1, without their line ends (LF or CRLF).
class Lines {
public:
    Lines(const char *bytes, std::size_t n) : at_(bytes), end_(bytes + n) {}
    bool next(std::string_view &line) {
        if (at_ == end_) return false;
        const char *nl = static_cast<const char *>(std::memchr(at_, '\n', end_ - at_));
        const char *stop = nl != nullptr ? nl : end_;
        line = std::string_view(at_, stop - at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at_ = nl != nullptr ? nl + 1 : end_;
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }
    // What is left to read.
    const char *rest() const { return at_; }

private:
    const char *at_, *end_;
    std::size_t number_ = 0;
};

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A field without the spaces around it and the double quotes that enclose it.
std::string_view unwrap(std::string_view f) {
    const auto trim = [](std::string_view s) {
        const std::size_t from = s.find_first_not_of(' ');
        if (from == std::string_view::npos) return std::string_view();
        return s.substr(from, s.find_last_not_of(' ') - from + 1);
    };
    f = trim(f);
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = trim(f.substr(1, f.size() - 2));
    return f;
}

// The unwrapped tab-separated fields of `line`, into `fields` (reused from line to line).
void split_fields(std::string_view line, std::vector<std::string_view> &fields) {
    fields.clear();
    const char *p = line.data(), *const end = p + line.size();
    while (true) {
        const char *tab = static_cast<const char *>(std::memchr(p, '\t', end - p));
        const char *stop = tab != nullptr ? tab : end;
        fields.push_back(unwrap(std::string_view(p, stop - p)));
        if (tab == nullptr) return;
        p = tab + 1;
    }
}

// Where the required and the optional columns are among a row's fields.
struct Layout {
    std::size_t field[kRequired];
    std::size_t header_fields;
    std::size_t row_fields = 0;  // fixed by the first row: the header's count, or one more
    table::CovariatesPresent present{};
    std::size_t covariate_field[kCovariateCount] = {};
};

// Where the column `name` is among the header's names, if it is there once.
std::optional<std::size_t> column_place(const std::vector<std::string_view> &names,
                                        const char *name, const RowNames &rows,
                                        std::size_t line) {
    const auto first = std::find(names.begin(), names.end(), name);
    if (first == names.end()) return std::nullopt;
    if (std::find(first + 1, names.end(), name) != names.end())
        throw table::column_twice(rows, line, name);
    return std::size_t(first - names.begin());
}

Layout read_header(const std::vector<std::string_view> &names, const RowNames &rows,
                   std::size_t line) {
    Layout layout{{}, names.size()};
    std::vector<std::string> missing;
    for (std::size_t c = 0; c < kRequired; ++c) {
        const auto place = column_place(names, kColumns[c], rows, line);
        if (place)
            layout.field[c] = *place;
        else
            missing.push_back(kColumns[c]);
    }
    if (!missing.empty()) throw table::missing_columns(rows, line, missing);
    for (std::size_t k = 0; k < kCovariateCount; ++k) {
        const auto place = column_place(names, kCovariateNames[k], rows, line);
        layout.present[k] = place.has_value();
        if (place) layout.covariate_field[k] = *place;
    }
    return layout;
}

std::int64_t field_value(std::string_view text, Quantity q, const RowNames &rows, std::size_t line,
                         const char *column) {
    const auto v = table::whole_number(text, table::most(q));
    if (!v) throw table::not_whole(rows, line, column, q, table::shown_field(text));
    return *v;
}

// An optional column's field: a fraction from 0 to 1, or NA (NaN).
double fraction_field(std::string_view text, const RowNames &rows, std::size_t line,
                      const char *column) {
    if (text == "NA") return std::nan("");
    const auto v = table::fraction_number(text);
    if (!v) throw table::not_a_fraction(rows, line, column, table::shown_field(text));
    return *v;
}

// One row's values, each field checked on its own (the checks across rows are the builder's).
struct RowValues {
    std::string_view chrom;
    std::int64_t start, end, sample, control;
    table::CovariateValues covariates{};
};

RowValues row_values(const std::vector<std::string_view> &fields, const Layout &layout,
                     const RowNames &rows, std::size_t at) {
    // With row names every field sits one place after its name in the header.
    const std::size_t shift = layout.row_fields - layout.header_fields;
    const auto field = [&](std::size_t c) { return fields[layout.field[c] + shift]; };
    RowValues v;
    v.chrom = field(kChrom);
    v.start = field_value(field(kStart), Quantity::coordinate, rows, at, kColumns[kStart]);
    v.end = field_value(field(kEnd), Quantity::coordinate, rows, at, kColumns[kEnd]);
    v.sample = field_value(field(kSample), Quantity::count, rows, at, kColumns[kSample]);
    v.control = field_value(field(kControl), Quantity::count, rows, at, kColumns[kControl]);
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (layout.present[k])
            v.covariates[k] = fraction_field(fields[layout.covariate_field[k] + shift], rows, at,
                                             kCovariateNames[k]);
    return v;
}

// Adds the window of one row whose fields the layout places.
void add_row(const std::vector<std::string_view> &fields, const Layout &layout,
             const RowNames &rows, std::size_t at, table::TableBuilder &table) {
    const RowValues v = row_values(fields, layout, rows, at);
    table.add(v.chrom, v.start, v.end, v.sample, v.control, at, v.covariates);
}

// The rows of one piece of the text (whole lines), each checked on its own and against the
// piece's rows before it.
struct Piece {
    WindowTable table;
    bool blank = false;   // it ends with blank lines
    bool refused = false; // a row breaks a rule, or a blank line has rows after it
};

void read_piece(const char *from, const char *to, const Layout &layout, const RowNames &rows,
                Piece &p) {
    table::TableBuilder table(rows, static_cast<std::size_t>(std::count(from, to, '\n')) + 1,
                              layout.present);
    Lines lines(from, static_cast<std::size_t>(to - from));
    std::string_view line;
    std::vector<std::string_view> fields;
    try {
        while (lines.next(line)) {
            if (is_blank(line)) {
                p.blank = true;
                continue;
            }
            split_fields(line, fields);
            if (p.blank || fields.size() != layout.row_fields) {
                p.refused = true;
                return;
            }
            add_row(fields, layout, rows, lines.number(), table);
        }
    } catch (const TableError &) {
        p.refused = true;
        return;
    }
    p.table = table.piece();
}

// Text below this many bytes a piece is read whole on the caller's thread.
constexpr std::size_t kPieceBytes = std::size_t(1) << 16;

// The rows after the header (text[0 .. n-1]) read in pieces on up to threads threads, then
// joined in order into table; false when a row breaks a rule (or a blank line has rows after
// it), which the reading line by line then reports as it finds it first.
bool read_pieces(const char *text, std::size_t n, const Layout &layout, const RowNames &rows,
                 WindowTable &table, int threads) {
    const std::size_t wanted = 4 * static_cast<std::size_t>(std::max(1, threads));
    const std::size_t count = std::min(wanted, n / kPieceBytes);
    if (threads < 2 || count < 2) return false;
    // Piece k starts after the line end at or after k n / count.
    std::vector<const char *> bound(count + 1, text + n);
    bound[0] = text;
    for (std::size_t k = 1; k < count; ++k) {
        const char *at = std::max(bound[k - 1], text + n * k / count);
        const void *nl = std::memchr(at, '\n', static_cast<std::size_t>(text + n - at));
        bound[k] = nl ? static_cast<const char *>(nl) + 1 : text + n;
    }
    std::vector<Piece> pieces(count);
    parallel_for(static_cast<int>(count), threads, [&](int k) {
        read_piece(bound[k], bound[k + 1], layout, rows, pieces[k]);
    });
    bool blank_before = false;
    for (const Piece &p : pieces) {
        if (p.refused || (blank_before && p.table.size() != 0)) return false;
        blank_before = blank_before || p.blank;
    }
    std::vector<WindowTable> tables;
    for (Piece &p : pieces) tables.push_back(std::move(p.table));
    return table::join_pieces(tables, layout.present, threads, table);
}

// The line on which bytes[at] lies.
std::size_t line_of(const char *bytes, std::size_t at) {
    return 1 + std::size_t(std::count(bytes, bytes + at, '\n'));
}

// The first NUL byte of bytes[0 .. n - 1], null when there is none, looked for in parts on up
// to threads threads.
const char *first_nul(const char *bytes, std::size_t n, int threads) {
    const std::size_t wanted = 4 * static_cast<std::size_t>(std::max(1, threads));
    const std::size_t count = std::min(wanted, n / kPieceBytes);
    if (threads < 2 || count < 2) return static_cast<const char *>(std::memchr(bytes, '\0', n));
    std::vector<const char *> found(count, nullptr);
    parallel_for(static_cast<int>(count), threads, [&](int k) {
        const std::size_t from = n * static_cast<std::size_t>(k) / count;
        const std::size_t to = n * static_cast<std::size_t>(k + 1) / count;
        found[k] = static_cast<const char *>(std::memchr(bytes + from, '\0', to - from));
    });
    for (const char *at : found)
        if (at != nullptr) return at;
    return nullptr;
}

}  // namespace

WindowTable parse_window_table(const char *bytes, std::size_t n, const std::string &source,
                               int threads) {
    std::string inflated;
    if (table::is_gzip(bytes, n)) {
        inflated = table::gunzip(bytes, n, source);
        bytes = inflated.data();
        n = inflated.size();
    }
    const RowNames rows = RowNames::lines_of(source);
    if (const char *nul = first_nul(bytes, n, threads))
        throw table::nul_byte(rows, line_of(bytes, std::size_t(nul - bytes)));
    if (std::string_view(bytes, n).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes += kByteOrderMark.size();
        n -= kByteOrderMark.size();
    }

    Lines lines(bytes, n);
    std::string_view line;
    std::vector<std::string_view> fields;
    if (!lines.next(line)) throw table::no_header(rows);
    split_fields(line, fields);
    Layout layout = read_header(fields, rows, lines.number());

    // The first row fixes how many fields every row has; with it known, the rows can be read
    // in pieces.
    Lines ahead = lines;
    while (ahead.next(line))
        if (!is_blank(line)) {
            split_fields(line, fields);
            Layout fixed = layout;
            fixed.row_fields =
                fields.size() == layout.header_fields + 1 ? fields.size() : layout.header_fields;
            const char *rest = lines.rest();
            WindowTable joined;
            if (read_pieces(rest, static_cast<std::size_t>(bytes + n - rest), fixed, rows, joined,
                            threads)) {
                if (joined.size() == 0) throw table::no_windows(rows);
                return joined;
            }
            break;
        }
    table::TableBuilder table(rows, std::size_t(std::count(bytes, bytes + n, '\n')),
                              layout.present);
    std::size_t blank = 0;  // the first blank line after the header, 0 while there is none
    while (lines.next(line)) {
        const std::size_t at = lines.number();
        if (is_blank(line)) {
            if (blank == 0) blank = at;
            continue;
        }
        if (blank != 0) throw table::blank_line_inside(rows, blank, at);
        split_fields(line, fields);
        if (layout.row_fields == 0) {
            layout.row_fields =
                fields.size() == layout.header_fields + 1 ? fields.size() : layout.header_fields;
        }
        if (fields.size() != layout.row_fields)
            throw table::field_count(rows, at, fields.size(), layout.row_fields,
                                     layout.row_fields != layout.header_fields);
        add_row(fields, layout, rows, at, table);
    }
    return table.finish();
}

}  // namespace copyhmm
