// The output formats' numbers: a real is the bytes of printf's "%.17g" and an integer those of
// printf's decimal, over values chosen to be hard and over random bit patterns.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "output/text_buffer.h"

namespace {

// The reference text: the longest "%.17g" result is 24 characters, as in -1.7976931348623157e+308,
// so 64 bytes never truncate it.
std::string printf_real(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string buffer_real(double v) {
    copyhmm::TextBuffer b;
    b.real(v);
    return b.str();
}

// Copies the bits instead of converting the integer's value, so a pattern can give a subnormal, an
// infinity or a NaN.
double from_bits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

TEST(TextBuffer, RealsAreThePrintfSeventeenDigitForm) {
    using limits = std::numeric_limits<double>;
    const double hard[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, -1.0 / 7, 0.5, 1e-5 / 3,
        limits::denorm_min(), -limits::denorm_min(), limits::min(), limits::min() / 3,
        from_bits(0x000fffffffffffffULL),  // the largest subnormal
        limits::max(), -limits::max(), limits::epsilon(), 1 - 1e-16, 1 + limits::epsilon(),
        1e-300, 1e300, 1e-5, 1e-4, 1e-4 * (1 - 1e-16), 9.9999999999999995e-5, 1e15, 1e16,
        1e17, 1e21, 1e22, 1e23, 123456789012345678.0, 9007199254740992.0,  // 2^53
        9007199254740993.0, 4503599627370496.5, 0.12345678901234567, 1.2345678901234567e-10,
        99999999999999999.0, 9.9999999999999999e16, 5e-324, 2.2250738585072009e-308,
        std::log2(0.3), std::sqrt(2.0), std::exp(-1.0), 1000.0 / 3, 0.7 / 3, 1e-10 / 3,
        limits::infinity(), -limits::infinity(), 1e-320, 4.9406564584124654e-324 * 7,
    };
    // Comparing text rather than values keeps the sign of zero in the test: "-0" differs from "0",
    // though the doubles compare equal.
    for (double v : hard) EXPECT_EQ(buffer_real(v), printf_real(v)) << printf_real(v);

    // The fixed seed repeats the same bit patterns on every run, so a failure can be reproduced.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        const double v = from_bits(random());
        // An exponent of all ones, about 1 pattern in 2048, is a NaN or an infinity; infinities
        // are still compared here, and NaNs have their own test.
        if (std::isnan(v)) continue;
        ASSERT_EQ(buffer_real(v), printf_real(v)) << std::hexfloat << v;
    }
    // Random bits spread evenly over the exponents, so few land near 1; this range fills in
    // ordinary magnitudes, which "%g" mostly writes without an exponent.
    std::uniform_real_distribution<double> fraction(-4, 4);
    for (int i = 0; i < 200000; ++i) {
        const double v = fraction(random);
        ASSERT_EQ(buffer_real(v), printf_real(v)) << std::hexfloat << v;
    }
}

TEST(TextBuffer, NaNIsNAOrPrintfsNan) {
    copyhmm::TextBuffer b;
    b.real_or_na(std::nan("")).character(' ').real_or_na(-0.25).character(' ');
    b.real(std::nan("")).character(' ').real(-std::nan(""));
    // The plain NaNs are expected through printf_real because their spelling, sign included, is
    // the C library's choice.
    EXPECT_EQ(b.str(), "NA -0.25 " + printf_real(std::nan("")) + " " + printf_real(-std::nan("")));
}

TEST(TextBuffer, IntegersArePrintfsDecimals) {
    // Covers the step from one digit to two and both ends of 32 and 64 bits; the lowest 64-bit
    // value has no positive counterpart in its type, so negating it first would overflow.
    const std::int64_t values[] = {0, 1, -1, 9, 10, -10, 2147483647, -2147483648LL,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min(), 248956422};
    for (std::int64_t v : values) {
        char text[32];
        std::snprintf(text, sizeof text, "%" PRId64, v);
        copyhmm::TextBuffer b;
        b.integer(v);
        EXPECT_EQ(b.str(), text);
    }
}

}  // namespace
