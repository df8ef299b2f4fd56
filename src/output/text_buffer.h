// Text built in memory and written in one piece: the output formats' lines without a printf
// call per value. A real is written as printf's "%.17g" writes it in the C locale (17
// significant digits, which read back to the same double; "inf", "-inf" for infinities), an
// integer in decimal, both through std::to_chars, so that the bytes do not depend on a locale.
#ifndef COPYHMM_OUTPUT_TEXT_BUFFER_H
#define COPYHMM_OUTPUT_TEXT_BUFFER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace copyhmm {

// A writer that builds a file line after line flushes its buffer once it holds this much.
constexpr std::size_t kTextFlushBytes = 1 << 20;

class TextBuffer {
public:
    TextBuffer &text(std::string_view s) {
        bytes_.append(s.data(), s.size());
        return *this;
    }
    TextBuffer &character(char c) {
        bytes_.push_back(c);
        return *this;
    }
    TextBuffer &integer(std::int64_t v);
    // "%.17g" of v; a NaN is written "nan" or "-nan" as printf writes it.
    TextBuffer &real(double v);
    // real(v), or "NA" for a NaN: a value the model does not have.
    TextBuffer &real_or_na(double v);

    const std::string &str() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    // Writes the text into out and clears it; the stream's error flag tells of a failure.
    void flush_to(std::FILE *out);

private:
    std::string bytes_;
};

}  // namespace copyhmm

#endif
