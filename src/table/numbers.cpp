#include "table/numbers.h"

#include <charconv>

namespace copyhmm::table {

namespace {

constexpr std::int64_t kExponentCap = 1000000000;  // beyond any count of digits a table holds

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t most) {
    const char *p = text.data();
    const char *const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // The value is digits * 10^(zeros + power): trailing zeros are held back in `zeros`, so the
    // last digit of a non-zero `digits` is never 0.
    std::uint64_t digits = 0;
    std::int64_t zeros = 0, power = 0;
    bool any_digit = false;
    const auto take = [&](char c) {
        any_digit = true;
        if (c == '0') {
            zeros += digits != 0;
            return true;
        }
        for (std::int64_t k = 0; k <= zeros; ++k) {
            if (digits > (UINT64_MAX - 9) / 10) return false;  // at least 10^19: too large
            digits *= 10;
        }
        digits += std::uint64_t(c - '0');
        zeros = 0;
        return true;
    };
    for (; p != end && is_digit(*p); ++p)
        if (!take(*p)) return std::nullopt;
    if (p != end && *p == '.')
        for (++p; p != end && is_digit(*p); ++p, --power)
            if (!take(*p)) return std::nullopt;
    if (!any_digit) return std::nullopt;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool down = false;
        if (p != end && (*p == '+' || *p == '-')) down = *p++ == '-';
        if (p == end || !is_digit(*p)) return std::nullopt;
        std::int64_t e = 0;
        for (; p != end && is_digit(*p); ++p)
            if (e < kExponentCap) e = e * 10 + (*p - '0');
        power += down ? -e : e;
    }
    if (p != end) return std::nullopt;
    if (digits == 0) return 0;
    if (negative) return std::nullopt;

    std::int64_t k = zeros + power;
    if (k < 0) return std::nullopt;  // the last digit is not 0, so a fractional part remains
    std::uint64_t value = digits;
    for (; k > 0; --k) {
        if (value > std::uint64_t(most) / 10) return std::nullopt;
        value *= 10;
    }
    if (value > std::uint64_t(most)) return std::nullopt;
    return std::int64_t(value);
}

std::optional<double> fraction_number(std::string_view text) {
    const bool plus = !text.empty() && text[0] == '+';
    if (plus) text.remove_prefix(1);
    // A digit or a point after at most one sign: no words (inf, nan), no second sign.
    const std::size_t lead = !plus && !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= lead || !(is_digit(text[lead]) || text[lead] == '.')) return std::nullopt;
    double v = 0.0;
    const char *const end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    if (!(v >= 0.0 && v <= 1.0)) return std::nullopt;
    return v + 0.0;  // -0 as 0
}

}  // namespace copyhmm::table
