// The rules every window of a table obeys, whichever form the table came in: the ranges of its
// numbers, and a builder that checks each window against those before it.
#ifndef COPYHMM_TABLE_RULES_H
#define COPYHMM_TABLE_RULES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "table/window_table.h"

namespace copyhmm::table {

class RowNames;

// What a numeric column holds, which fixes its range and the words of its message.
enum class Quantity { coordinate, count };

// Coordinates up to 2^53 are exact as doubles, as R holds them; counts fit a 32-bit int, and so
// must the two counts of a window added together.
constexpr std::int64_t kCoordinateMost = std::int64_t(1) << 53;
constexpr std::int64_t kCountMost = 2147483647;
constexpr std::int64_t most(Quantity q) {
    return q == Quantity::coordinate ? kCoordinateMost : kCountMost;
}

// The value of a column of R's: a whole number from 0 to most(q), or refused naming its row.
std::int64_t whole_value(double v, Quantity q, const RowNames &rows, std::size_t row,
                         const char *column);

// The value of an optional column of R's: a fraction from 0 to 1, NaN for NA (NA and NaN), or
// refused naming its row.
double fraction_value(double v, const RowNames &rows, std::size_t row, const char *column);

// Which optional columns a table has, by their place in kCovariateNames.
using CovariatesPresent = std::array<bool, kCovariateCount>;
// One window's values of the optional columns (those of absent columns unread).
using CovariateValues = std::array<double, kCovariateCount>;

// Gathers the windows of a table in order, refusing the first that breaks a rule.
class TableBuilder {
public:
    TableBuilder(const RowNames &rows, std::size_t expected_windows,
                 CovariatesPresent present = {});
    // Adds the window of `row` (the numbers already in range, the optional values already
    // checked), after checking that its chromosome is named and its windows are together, that
    // its counts fit together, that it ends after it starts and that it starts at or after the
    // end of the chromosome's window before it.
    void add(std::string_view chrom, std::int64_t start, std::int64_t end, std::int64_t sample,
             std::int64_t control, std::size_t row, const CovariateValues &covariates = {});
    // The table, refused if it holds no window.
    WindowTable finish();
    // The windows so far, however few: a piece of a table read in pieces (table/join.h).
    WindowTable piece();

private:
    const RowNames &rows_;
    WindowTable table_;
    CovariatesPresent present_;
    std::unordered_set<std::string> ended_;  // chromosomes followed by another one
    std::size_t previous_row_ = 0;
};

}  // namespace copyhmm::table

#endif
