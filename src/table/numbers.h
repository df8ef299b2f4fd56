// Whole numbers read exactly from their decimal text.
#ifndef COPYHMM_TABLE_NUMBERS_H
#define COPYHMM_TABLE_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace copyhmm::table {

// The number written in `text` when it is a whole number from 0 to `most` (most < 2^60), else
// nothing. Decimal notation with an optional sign, fraction and exponent: "12", "+12", "3.0",
// "1e+05", "1.5E3" and "-0" are whole; "3.5", "1e-1", "-1", "", "NA", "0x10" and " 1" are not.
// The digits are read exactly, never through a double, so no rounding can make a whole number.
std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t most);

// The number written in `text` when it is a fraction from 0 to 1, else nothing. Decimal
// notation with an optional sign and exponent ("0.25", "+.5", "1", "2.5e-1", "-0" as 0),
// rounded to the nearest double; "1.2", "-0.1", "", "NA", "nan", "inf", "0x0.8" and " 0.5" are
// not fractions.
std::optional<double> fraction_number(std::string_view text);

}  // namespace copyhmm::table

#endif
