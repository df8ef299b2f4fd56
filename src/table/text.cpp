// A window table from its text: lines, tab-separated fields, the header's columns, and each
// field's number, handed to the rules row by row.
#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "table/gzip.h"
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

// Adds the window of one row whose fields the layout places.
void add_row(const std::vector<std::string_view> &fields, const Layout &layout,
             const RowNames &rows, std::size_t at, table::TableBuilder &table) {
    // With row names every field sits one place after its name in the header.
    const std::size_t shift = layout.row_fields - layout.header_fields;
    const auto field = [&](std::size_t c) { return fields[layout.field[c] + shift]; };
    const std::int64_t s =
        field_value(field(kStart), Quantity::coordinate, rows, at, kColumns[kStart]);
    const std::int64_t e = field_value(field(kEnd), Quantity::coordinate, rows, at, kColumns[kEnd]);
    const std::int64_t a =
        field_value(field(kSample), Quantity::count, rows, at, kColumns[kSample]);
    const std::int64_t c =
        field_value(field(kControl), Quantity::count, rows, at, kColumns[kControl]);
    table::CovariateValues values{};
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (layout.present[k])
            values[k] = fraction_field(fields[layout.covariate_field[k] + shift], rows, at,
                                       kCovariateNames[k]);
    table.add(field(kChrom), s, e, a, c, at, values);
}

// The line on which bytes[at] lies.
std::size_t line_of(const char *bytes, std::size_t at) {
    return 1 + std::size_t(std::count(bytes, bytes + at, '\n'));
}

}  // namespace

WindowTable parse_window_table(const char *bytes, std::size_t n, const std::string &source) {
    std::string inflated;
    if (table::is_gzip(bytes, n)) {
        inflated = table::gunzip(bytes, n, source);
        bytes = inflated.data();
        n = inflated.size();
    }
    const RowNames rows = RowNames::lines_of(source);
    if (const void *nul = std::memchr(bytes, '\0', n))
        throw table::nul_byte(rows,
                              line_of(bytes, std::size_t(static_cast<const char *>(nul) - bytes)));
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
