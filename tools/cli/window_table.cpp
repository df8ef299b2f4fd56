#include "window_table.h"

#include <cinttypes>

namespace cli {

void write_window_header(std::FILE *out) { std::fputs("chrom\tstart\tend\tsample\tcontrol\n", out); }

void write_window_fields(std::FILE *out, const std::string &chrom, const Interval &w,
                         std::uint64_t sample, std::uint64_t control) {
    std::fprintf(out, "%s\t%" PRId64 "\t%" PRId64 "\t%" PRIu64 "\t%" PRIu64, chrom.c_str(),
                 w.start, w.end, sample, control);
}

}  // namespace cli
