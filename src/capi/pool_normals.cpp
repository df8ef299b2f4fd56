// The panel-of-normals rule as R's .C reaches it: R's columns of doubles checked as a window
// table's counts, pooled, and the refusal, if any, written into the caller's error buffer.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "copyhmm_segment.h"
#include "panel/pooled_control.h"
#include "table/messages.h"
#include "table/rules.h"

namespace copyhmm {

namespace {

// counts is laid out as R stores a matrix, one normal after another. With 3 windows, the third
// window of the second normal (j = 1, i = 2) is counts[5]. The index is widened before
// multiplying, so a large panel does not overflow int. Rows and columns are passed to whole_value
// counted from 1, to match R's numbering.
std::vector<std::vector<std::int64_t>> normal_columns(int n_windows, int n_normals,
                                                      const double *counts) {
    const table::RowNames rows = table::RowNames::windows();
    std::vector<std::vector<std::int64_t>> normals(static_cast<std::size_t>(n_normals));
    for (int j = 0; j < n_normals; ++j) {
        const std::string column = "normal " + std::to_string(j + 1);
        normals[j].resize(static_cast<std::size_t>(n_windows));
        for (int i = 0; i < n_windows; ++i)
            normals[j][i] = table::whole_value(counts[static_cast<std::size_t>(j) * n_windows + i],
                                               table::Quantity::count, rows, i + 1, column.c_str());
    }
    return normals;
}

// The rule is looked up before the counts are converted, so an unknown rule is reported even when
// the counts would be refused too.
void pool_into(int n_windows, int n_normals, const double *counts, const char *rule_name,
               int *pooled) {
    const std::optional<PoolRule> rule = pool_rule_named(rule_name);
    if (!rule)
        throw std::invalid_argument(std::string("'rule' must be \"median\" or \"sum\", not \"") +
                                    rule_name + "\"");
    // A negative size is taken as 0, because converting it to std::size_t would give an enormous
    // length. pooled must have room for the whole pooled column.
    const std::vector<std::int32_t> column = pooled_control(
        normal_columns(std::max(n_windows, 0), std::max(n_normals, 0), counts), *rule);
    std::copy(column.begin(), column.end(), pooled);
}

// Longer text is cut to leave one byte for the closing zero, so the buffer must hold
// COPYHMM_ERROR_BYTES.
void write_error(unsigned char *error, const char *text) {
    const std::size_t n = std::min(std::strlen(text), std::size_t(COPYHMM_ERROR_BYTES - 1));
    std::memcpy(error, text, n);
    error[n] = 0;
}

}  // namespace

}  // namespace copyhmm

extern "C" void copyhmm_pool_normals(int *n_windows, int *n_normals, double *counts, char **rule,
                                     int *pooled, unsigned char *error) {
    // The empty string is the sign of success, so it is set before anything can fail. Below,
    // std::bad_alloc is caught ahead of its base class std::exception, or its fixed message would
    // not be reached.
    error[0] = 0;
    try {
        copyhmm::pool_into(*n_windows, *n_normals, counts, rule[0], pooled);
    } catch (const std::bad_alloc &) {
        copyhmm::write_error(error, "out of memory");
    } catch (const std::exception &e) {
        copyhmm::write_error(error, e.what());
    }
}
