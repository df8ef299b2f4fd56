// Typed values read off the front of a fuzzer's input. Every value has a fixed width, so a
// mutation of one field leaves the others in place; once the bytes run out every field reads
// as zero, so any input, however short, decodes to one well-formed call.
#ifndef COPYHMM_FUZZ_FUZZ_INPUT_H
#define COPYHMM_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace copyhmm_fuzz {

// Bytes taken by one count() and one real().
constexpr std::size_t kCountBytes = 5;
constexpr std::size_t kRealBytes = 9;

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remaining() const { return size_ - pos_; }

    uint8_t byte() {
        uint8_t b = 0;
        take(&b, 1);
        return b;
    }
    uint16_t u16() {
        uint16_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        take(&v, sizeof v);
        return v;
    }

    // An integer in [lo, hi], from one byte (the range spans at most 256 values).
    int small(int lo, int hi) { return lo + byte() % (hi - lo + 1); }

    // A read count: a selector byte, then 32 bits. Most counts are small, as read counts are;
    // negative ones cover the whole negative range (they cost nothing: ln n! is 0 below 2);
    // positive ones stop at max_positive, as ln n! costs n logarithms.
    int32_t count(int32_t max_positive) {
        const uint8_t selector = byte();
        const uint32_t raw = u32();
        const auto cap = static_cast<uint32_t>(max_positive);
        if (selector < 192) return static_cast<int32_t>(raw % 256u);
        if (selector < 232) return static_cast<int32_t>(raw % 4096u % (cap + 1u));
        if (selector < 240) return static_cast<int32_t>(raw % (cap + 1u));
        if (selector < 252) return static_cast<int32_t>(-static_cast<int64_t>(raw % 0x80000000u) - 1);
        const int32_t edges[] = {0, 1, -1, std::numeric_limits<int32_t>::min(), max_positive,
                                 max_positive - 1, 2, -2};
        return edges[raw % 8u];
    }

    // Any double: a selector byte, then 64 bits read as the value's own bit pattern, as an index
    // into the edge values, or as a moderate number with a fractional part.
    double real() {
        const uint8_t selector = byte();
        const uint64_t raw = u64();
        switch (selector % 4) {
            case 0: {
                double v;
                std::memcpy(&v, &raw, sizeof v);
                return v;
            }
            case 1: {
                using limits = std::numeric_limits<double>;
                const double edges[] = {0.0,           -0.0,          1.0,
                                        -1.0,          0.5,           2.0,
                                        limits::quiet_NaN(), limits::infinity(), -limits::infinity(),
                                        limits::min(), limits::denorm_min(), limits::max(),
                                        -limits::max(), limits::epsilon(), 1.0e-300,
                                        1.0e300};
                return edges[raw % 16];
            }
            default: {
                const auto whole = static_cast<int32_t>(static_cast<uint32_t>(raw));
                const int shift = static_cast<int>((raw >> 32) % 24);
                return static_cast<double>(whole) / static_cast<double>(1u << shift);
            }
        }
    }

private:
    void take(void *out, std::size_t n) {
        const std::size_t k = n < remaining() ? n : remaining();
        if (k == 0) return;
        std::memcpy(out, data_ + pos_, k);
        pos_ += k;
    }

    const uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace copyhmm_fuzz

#endif
