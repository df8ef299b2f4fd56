// Whole-string number conversions shared by the option parser and the file readers: the text
// must be a number and nothing else (no spaces, no trailing characters).
#ifndef COPYHMM_CLI_NUMBERS_H
#define COPYHMM_CLI_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

// A decimal integer with an optional sign; none when out of the 64-bit range.
std::optional<std::int64_t> to_integer(std::string_view text);
// A finite decimal or hexadecimal floating-point number.
std::optional<double> to_finite_double(std::string_view text);

}  // namespace cli

#endif
