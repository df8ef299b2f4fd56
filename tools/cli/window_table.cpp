/*
 * Writes the window table as tab-separated text; the header ends its own line, while the field
 * writers leave the line open for the caller to end.
 */
#include "window_table.h"

#include <charconv>
#include <cinttypes>
#include <cmath>

namespace cli {

void write_window_header(std::FILE *out, bool with_gc, bool with_mappability) {
    std::fputs("chrom\tstart\tend\tsample\tcontrol", out);
    if (with_gc) std::fputs("\tgc\tn_fraction", out);
    if (with_mappability) std::fputs("\tmappability", out);
    std::fputc('\n', out);
}

void write_window_fields(std::FILE *out, const std::string &chrom, const Interval &w,
                         std::uint64_t sample, std::uint64_t control) {
    std::fprintf(out, "%s\t%" PRId64 "\t%" PRId64 "\t%" PRIu64 "\t%" PRIu64, chrom.c_str(),
                 w.start, w.end, sample, control);
}

void write_fraction_field(std::FILE *out, double v) {
    if (std::isnan(v)) {
        std::fputs("\tNA", out);
        return;
    }
    // to_chars adds no terminating NUL, so the length comes from r.ptr; 0.5 is written as four
    // bytes, tab included.
    char text[32] = {'\t'};
    const auto r = std::to_chars(text + 1, text + sizeof text, v);
    std::fwrite(text, 1, static_cast<std::size_t>(r.ptr - text), out);
}

}  // namespace cli
