// The gene BED file and the segment table read for the gene calls.
#include <cmath>
#include <cstdlib>

#include "genes/gene_calls.h"
#include "genes/text_lines.h"

namespace copyhmm {

namespace {

using genes::coordinate_field;
using genes::tab_fields;

// The index i counts from 0, while messages count lines from 1.
std::string line_of(const std::string &path, std::size_t i) {
    return path + ", line " + std::to_string(i + 1);
}

// Lines a BED file may hold besides its intervals.
bool bed_comment(const std::string &line) {
    return line.empty() || line[0] == '#' || line.compare(0, 5, "track") == 0 ||
           line.compare(0, 7, "browser") == 0;
}

// The columns a segment table must have, as output/formats.cpp writes them.
const char *const kSegmentColumns[] = {"chrom",      "loc.start", "loc.end",
                                       "num.mark",   "seg.mean",  "state",
                                       "copy_ratio", "copy_number"};

// Finds each required column by name, so a table may order its columns freely and carry others.
// The result follows the order of kSegmentColumns, which segment_row relies on when it reads at[0]
// to at[7]; change the two together. If a name occurs twice, the leftmost column is used.
std::vector<std::size_t> segment_columns(const std::string &header, const std::string &path) {
    const std::vector<std::string> names = tab_fields(header);
    std::vector<std::size_t> at;
    for (const char *column : kSegmentColumns) {
        std::size_t k = 0;
        while (k < names.size() && names[k] != column) ++k;
        if (k == names.size())
            throw GeneError(path + ": the header has no column '" + column +
                            "' (a segment table as 'copyhmm segment' writes it is needed)");
        at.push_back(k);
    }
    return at;
}

double real_field(const std::string &text, const std::string &where, const char *column) {
    // NaN stands for a missing value in memory; write_gene_table turns it back into NA.
    if (text == "NA") return std::nan("");
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole field must be consumed, so "1.5x" is refused. Empty text needs its own test,
    // because strtod then stops at the terminator just as it does after a complete number.
    if (text.empty() || *end != '\0')
        throw GeneError(where + ", column '" + column + "': '" + text + "' is not a number");
    return v;
}

int integer_field(const std::string &text, const std::string &where, const char *column) {
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The bounds keep the cast to int lossless. They admit -1 but nothing lower.
    if (text.empty() || *end != '\0' || v < -1 || v > 2147483647)
        throw GeneError(where + ", column '" + column + "': '" + text + "' is not an integer");
    return static_cast<int>(v);
}

// Needs f to have as many fields as the header, which read_segment_table checks before calling;
// otherwise a position in `at` could lie beyond the row.
CalledSegment segment_row(const std::vector<std::string> &f, const std::vector<std::size_t> &at,
                          const std::string &where) {
    CalledSegment s;
    s.chrom = f[at[0]];
    s.start = coordinate_field(f[at[1]], where, "loc.start");
    s.end = coordinate_field(f[at[2]], where, "loc.end");
    s.n_windows = integer_field(f[at[3]], where, "num.mark");
    s.mean_log2_ratio = real_field(f[at[4]], where, "seg.mean");
    s.state = integer_field(f[at[5]], where, "state");
    s.copy_ratio = real_field(f[at[6]], where, "copy_ratio");
    s.copy_number = integer_field(f[at[7]], where, "copy_number");
    // Refusing empty segments also serves call_genes: when each segment has a positive length and
    // starts no earlier than the last one ended, the ends ascend, as its binary search needs.
    if (s.start >= s.end)
        throw GeneError(where + ": loc.start " + std::to_string(s.start) +
                        " is not below loc.end " + std::to_string(s.end));
    return s;
}

}  // namespace

std::vector<Gene> read_gene_bed(const std::string &path) {
    const std::vector<std::string> lines = genes::file_lines(path);
    std::vector<Gene> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Skipped lines still advance i, so the line number in a message is the one in the file.
        if (bed_comment(lines[i])) continue;
        const std::string where = line_of(path, i);
        const std::vector<std::string> f = tab_fields(lines[i]);
        // Must come before f[3] is read below. Fields after the fourth are accepted and dropped.
        if (f.size() < 4)
            throw GeneError(where + ": " + std::to_string(f.size()) +
                            " tab-separated fields; a gene needs chrom, start, end and name");
        // Gene declares name before chrom, hence the fourth field first. The braces evaluate left
        // to right, so a line with two bad coordinates is reported for its start.
        Gene g{f[3], f[0], coordinate_field(f[1], where, "start"),
               coordinate_field(f[2], where, "end")};
        check_gene(g, where);
        found.push_back(std::move(g));
    }
    return found;
}

std::vector<CalledSegment> read_segment_table(const std::string &path) {
    const std::vector<std::string> lines = genes::file_lines(path);
    // An empty file yields no lines at all, and lines[0] is read next.
    if (lines.empty()) throw GeneError(path + ": no header line");
    const std::vector<std::size_t> at = segment_columns(lines[0], path);
    // Counts every header column, not just the required ones, so a truncated row is caught even if
    // the columns in use are present.
    const std::size_t n_fields = tab_fields(lines[0]).size();
    std::vector<CalledSegment> segments;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Blank lines add no segment, so a segment's index counts data rows, not file lines.
        if (lines[i].empty()) continue;
        const std::string where = line_of(path, i);
        const std::vector<std::string> f = tab_fields(lines[i]);
        if (f.size() != n_fields)
            throw GeneError(where + ": " + std::to_string(f.size()) + " fields, the header has " +
                            std::to_string(n_fields));
        segments.push_back(segment_row(f, at, where));
    }
    return segments;
}

}  // namespace copyhmm
