/*
 * Wraps the standard conversions so that a partly read, out-of-range or empty text gives no value
 * instead of a doubtful number.
 */
#include "numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace cli {

std::optional<std::int64_t> to_integer(std::string_view text) {
    // from_chars does not accept a leading plus, so "+5" is handed over as "5".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t v = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::optional<double> to_finite_double(std::string_view text) {
    // strtod needs a terminated string; it also reads hex floats, which fixtures use.
    const std::string s(text);
    // strtod would silently skip leading white space.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end check refuses "12x", and isfinite refuses "inf" and "nan".
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace cli
