#include "window_table.h"

#include <cinttypes>
#include <limits>
#include <set>

#include "errors.h"
#include "numbers.h"
#include "text_lines.h"

namespace cli {

namespace {

constexpr const char *kColumns[] = {"chrom", "start", "end", "sample", "control"};
constexpr int kChrom = 0, kStart = 1, kEnd = 2, kSample = 3, kControl = 4;

// Field positions of the five columns, from the header line.
struct Layout {
    std::size_t field[5];
    std::size_t n_fields;
};

Layout read_header(LineReader &in) {
    std::string line;
    if (!in.next(line)) throw WorkError(in.at_line("the file is empty; expected a header line"));
    const auto names = split_tabs(line);
    Layout layout{{}, names.size()};
    for (int c = 0; c < 5; ++c) {
        std::size_t found = 0, at = 0;
        for (std::size_t f = 0; f < names.size(); ++f)
            if (names[f] == kColumns[c]) ++found, at = f;
        if (found != 1)
            throw WorkError(in.at_line(std::string("the header must name the column '") +
                                       kColumns[c] + "' once (columns: chrom, start, end, "
                                                     "sample, control), found it " +
                                       std::to_string(found) + " times"));
        layout.field[c] = at;
    }
    return layout;
}

std::int64_t integer_field(const LineReader &in, std::string_view text, const char *column,
                           std::int64_t least, std::int64_t most) {
    const auto v = to_integer(text);
    if (!v || *v < least || *v > most)
        throw WorkError(in.at_line(std::string("column '") + column + "': '" + std::string(text) +
                                   "' is not an integer from " + std::to_string(least) + " to " +
                                   std::to_string(most)));
    return *v;
}

}  // namespace

void write_window_header(std::FILE *out) { std::fputs("chrom\tstart\tend\tsample\tcontrol\n", out); }

void write_window_fields(std::FILE *out, const std::string &chrom, const Interval &w,
                         std::uint64_t sample, std::uint64_t control) {
    std::fprintf(out, "%s\t%" PRId64 "\t%" PRId64 "\t%" PRIu64 "\t%" PRIu64, chrom.c_str(),
                 w.start, w.end, sample, control);
}

std::vector<ChromWindows> read_window_table(const std::string &path) {
    LineReader in(path, "window table");
    const Layout layout = read_header(in);
    constexpr std::int64_t kCoordMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kCountMax = std::numeric_limits<int>::max();
    std::vector<ChromWindows> out;
    std::set<std::string, std::less<>> finished;
    std::string line;
    while (in.next(line)) {
        const auto f = split_tabs(line);
        if (f.size() != layout.n_fields)
            throw WorkError(in.at_line("expected " + std::to_string(layout.n_fields) +
                                       " tab-separated fields, found " +
                                       std::to_string(f.size())));
        const std::string_view chrom = f[layout.field[kChrom]];
        if (chrom.empty()) throw WorkError(in.at_line("column 'chrom' is empty"));
        const std::int64_t start =
            integer_field(in, f[layout.field[kStart]], "start", 0, kCoordMax);
        const std::int64_t end = integer_field(in, f[layout.field[kEnd]], "end", 1, kCoordMax);
        if (end <= start)
            throw WorkError(in.at_line("end " + std::to_string(end) +
                                       " is not greater than start " + std::to_string(start)));
        const int sample =
            static_cast<int>(integer_field(in, f[layout.field[kSample]], "sample", 0, kCountMax));
        const int control = static_cast<int>(
            integer_field(in, f[layout.field[kControl]], "control", 0, kCountMax));
        // The segmentation adds the two counts of a window in 32 bits.
        if (std::int64_t(sample) + control > kCountMax)
            throw WorkError(in.at_line("sample + control must not exceed " +
                                       std::to_string(kCountMax) + " reads in a window"));
        if (out.empty() || out.back().name != chrom) {
            if (finished.count(chrom) != 0)
                throw WorkError(in.at_line("chromosome '" + std::string(chrom) +
                                           "' appears again after other chromosomes; the rows "
                                           "of a chromosome must be together"));
            if (!out.empty()) finished.insert(out.back().name);
            out.push_back({std::string(chrom), {}, {}, {}});
        }
        ChromWindows &c = out.back();
        if (!c.windows.empty() && start <= c.windows.back().start)
            throw WorkError(in.at_line(
                "start " + std::to_string(start) +
                (start == c.windows.back().start ? " repeats" : " is below") + " the start " +
                std::to_string(c.windows.back().start) +
                " of the line before; the starts of a chromosome's windows must increase"));
        c.windows.push_back({start, end});
        c.sample.push_back(sample);
        c.control.push_back(control);
    }
    if (out.empty()) throw WorkError("window table '" + path + "' holds no windows");
    return out;
}

}  // namespace cli
