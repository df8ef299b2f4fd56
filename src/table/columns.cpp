// Windows from R's data frames and vectors, under the rules of a text table.
#include "table/messages.h"
#include "table/rules.h"
#include "table/window_table.h"

namespace copyhmm {

WindowTable window_table_from_columns(const std::vector<std::string> &chrom, const double *start,
                                      const double *end, const double *sample,
                                      const double *control, std::size_t n) {
    // An array of null pointers: the overload below takes a null column as absent, so no covariate
    // is read or stored.
    const double *const none[kCovariateCount] = {};
    return window_table_from_columns(chrom, start, end, sample, control, n, none);
}

WindowTable window_table_from_columns(const std::vector<std::string> &chrom, const double *start,
                                      const double *end, const double *sample,
                                      const double *control, std::size_t n,
                                      const double *const covariates[kCovariateCount]) {
    using table::Quantity;
    // Must come before the loop, which indexes chrom up to n; the other columns are bare pointers
    // that carry no length to compare.
    if (chrom.size() != n) throw table::chrom_names_length(chrom.size(), n);
    // Has to outlive the builder, which keeps a reference to it.
    const table::RowNames rows = table::RowNames::windows();
    table::CovariatesPresent present{};
    for (std::size_t k = 0; k < kCovariateCount; ++k) present[k] = covariates[k] != nullptr;
    table::TableBuilder table(rows, n, present);
    // Entries of absent columns stay 0.0; the builder skips them by the same flags.
    table::CovariateValues values{};
    for (std::size_t i = 0; i < n; ++i) {
        // Rows are named from 1, as R counts: i = 0 is reported as "window 1".
        const std::size_t row = i + 1;
        // Each number is proved whole and in range before the builder sees it, so a bad number is
        // reported ahead of a broken order in the same row.
        const std::int64_t s = whole_value(start[i], Quantity::coordinate, rows, row, "start");
        const std::int64_t e = whole_value(end[i], Quantity::coordinate, rows, row, "end");
        const std::int64_t a = whole_value(sample[i], Quantity::count, rows, row, "sample");
        const std::int64_t c = whole_value(control[i], Quantity::count, rows, row, "control");
        for (std::size_t k = 0; k < kCovariateCount; ++k)
            if (present[k])
                values[k] = table::fraction_value(covariates[k][i], rows, row, kCovariateNames[k]);
        table.add(chrom[i], s, e, a, c, row, values);
    }
    // With n = 0 the loop adds nothing and finish() refuses the table.
    return table.finish();
}

}  // namespace copyhmm
