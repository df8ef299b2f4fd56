/*
 * Checks values and windows against the table's rules and builds the columns row by row. Numbers
 * given as doubles pass through whole_value or fraction_value; TableBuilder::add then checks each
 * window against the one before it and the chromosomes already ended, and finish or piece closes
 * the offsets and hands the table over.
 */
#include "table/rules.h"

#include <cmath>

#include "table/messages.h"

namespace copyhmm::table {

std::int64_t whole_value(double v, Quantity q, const RowNames &rows, std::size_t row,
                         const char *column) {
    if (!std::isfinite(v)) throw not_a_number(rows, row, column, shown_number(v));
    // With NaN and infinities gone, the range test also keeps the cast below within what the
    // integer type holds.
    if (!(v >= 0 && v <= double(most(q)) && v == std::floor(v)))
        throw not_whole(rows, row, column, q, shown_number(v));
    return static_cast<std::int64_t>(v);
}

double fraction_value(double v, const RowNames &rows, std::size_t row, const char *column) {
    // NaN passes through unchanged, while an infinity fails the range test below.
    if (std::isnan(v)) return v;
    if (!(v >= 0.0 && v <= 1.0)) throw not_a_fraction(rows, row, column, shown_number(v));
    return v + 0.0;  // -0 as 0
}

TableBuilder::TableBuilder(const RowNames &rows, std::size_t expected_windows,
                           CovariatesPresent present)
    : rows_(rows), present_(present) {
    table_.chrom_first.push_back(0);
    table_.start.reserve(expected_windows);
    table_.end.reserve(expected_windows);
    table_.sample.reserve(expected_windows);
    table_.control.reserve(expected_windows);
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (present_[k]) table_.covariate(k).reserve(expected_windows);
}

// Each rule is tested before anything is stored, so a refused window leaves the table as it was.
void TableBuilder::add(std::string_view chrom, std::int64_t start, std::int64_t end,
                       std::int64_t sample, std::int64_t control, std::size_t row,
                       const CovariateValues &covariates) {
    if (chrom.empty()) throw empty_chrom(rows_, row);
    // A text table cannot hold such a name (columns from R can), and every output would break.
    if (chrom.find_first_of("\t\r\n") != std::string_view::npos) throw chrom_not_a_field(rows_, row);
    if (sample + control > kCountMost) throw counts_too_large(rows_, row, sample + control);
    if (!(start < end)) throw end_not_after_start(rows_, row, start, end);
    std::vector<std::string> &names = table_.chrom_names;
    if (names.empty() || chrom != names.back()) {
        std::string name(chrom);
        // Rows on chr1, chr2, chr1 are refused at the third, because chr1 entered ended_ when chr2
        // began.
        if (ended_.count(name) != 0) throw chrom_again(rows_, row, name, names.back());
        if (!names.empty()) {
            ended_.insert(names.back());
            // Taken before the row is appended, so the size is the index of the new chromosome's
            // first window.
            table_.chrom_first.push_back(table_.size());
        }
        // Windows may touch: after an end of 200, a start of 200 passes and 199 is refused.
        names.push_back(std::move(name));
    } else if (start < table_.end.back()) {
        throw overlaps_previous(rows_, row, start, table_.end.back(), previous_row_);
    }
    table_.start.push_back(start);
    table_.end.push_back(end);
    table_.sample.push_back(static_cast<std::int32_t>(sample));
    table_.control.push_back(static_cast<std::int32_t>(control));
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (present_[k]) table_.covariate(k).push_back(covariates[k]);
    previous_row_ = row;
}

WindowTable TableBuilder::finish() {
    if (table_.size() == 0) throw no_windows(rows_);
    return piece();
}

WindowTable TableBuilder::piece() {
    // The closing offset lets chromosome c span chrom_first[c] to chrom_first[c + 1]: 3 windows,
    // then 2, give 0, 3, 5. The table is moved out, so call this once, after the last add.
    table_.chrom_first.push_back(table_.size());
    return std::move(table_);
}

}  // namespace copyhmm::table
