/*
 * Turns numbers into text at the end of one growing string, which flush_to hands to the stream in
 * a single call and empties for reuse.
 */
#include "output/text_buffer.h"

#include <charconv>
#include <cmath>

namespace copyhmm {

namespace {

// The longest "%.17g": a sign, 17 digits, the point and an exponent such as "e-308".
constexpr std::size_t kRealMost = 32;
constexpr int kRealDigits = 17;

}  // namespace

TextBuffer &TextBuffer::integer(std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    bytes_.append(digits, r.ptr);
    return *this;
}

TextBuffer &TextBuffer::real(double v) {
    // NaN is settled before to_chars, whose spelling of it may differ between standard libraries.
    if (std::isnan(v)) return text(std::signbit(v) ? "-nan" : "nan");
    char digits[kRealMost];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v,
                                                 std::chars_format::general, kRealDigits);
    bytes_.append(digits, r.ptr);
    return *this;
}

TextBuffer &TextBuffer::real_or_na(double v) { return std::isnan(v) ? text("NA") : real(v); }

void TextBuffer::flush_to(std::FILE *out) {
    if (!bytes_.empty()) std::fwrite(bytes_.data(), 1, bytes_.size(), out);
    bytes_.clear();
}

}  // namespace copyhmm
