// Genes called from segments: each gene takes the copy number of the segment that covers most
// of it. Coordinates are 0-based and half-open, as in BED files and the segment tables, so a
// gene that ends where a segment starts does not overlap it.
//
//   call_genes        per gene, the segment overlapping most of it (the first of equal
//                     overlaps), whether it overlaps more than one (spans a breakpoint), or no
//                     segment (a gene between or beyond the segments, or on a chromosome
//                     without any);
//   read_gene_bed     genes from a BED file (chrom start end name, more columns ignored);
//   read_segment_table  segments from a table as 'segment' writes it (PREFIX.segments.tsv);
//   write_gene_table  the calls as a tab-separated table:
//                     gene chrom start end copy_number copy_ratio seg.mean segment loc.start
//                     loc.end spans_breakpoint, where segment is the 1-based row of the
//                     segment in its table, NA in the segment's columns (and FALSE) for a gene
//                     without one.
// Files may be gzip-compressed. Refusals are GeneError, naming the line, gene or segment.
#ifndef COPYHMM_GENES_GENE_CALLS_H
#define COPYHMM_GENES_GENE_CALLS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace copyhmm {

struct GeneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Gene {
    std::string name, chrom;
    std::int64_t start = 0, end = 0;
};

// One row of a segment table.
struct CalledSegment {
    std::string chrom;
    std::int64_t start = 0, end = 0;
    int n_windows = 0;
    double mean_log2_ratio = 0;
    int state = 0;
    double copy_ratio = 0;
    int copy_number = 0;
};

constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);

struct GeneCall {
    std::size_t segment = kNoSegment;  // index into the segments
    bool spans_breakpoint = false;
};

// The most a coordinate may be, as in the window tables: exact as a double.
constexpr std::int64_t kGeneCoordinateMost = std::int64_t(1) << 53;

// A coordinate given as a double (R's): a whole number from 0 to kGeneCoordinateMost, else
// refused, "WHERE, column 'COLUMN': ...".
std::int64_t gene_coordinate(double v, const std::string &where, const char *column);

// Refuses a gene whose start is not below its end, `where` naming it ("genes.bed, line 4").
void check_gene(const Gene &gene, const std::string &where);

// Segments of one chromosome must be in order and apart (as every segment table is); a
// segment starting before the end of the previous one on its chromosome is refused.
std::vector<GeneCall> call_genes(const std::vector<CalledSegment> &segments,
                                 const std::vector<Gene> &genes);

std::vector<Gene> read_gene_bed(const std::string &path);
std::vector<CalledSegment> read_segment_table(const std::string &path);

void write_gene_table(std::FILE *out, const std::vector<Gene> &genes,
                      const std::vector<CalledSegment> &segments,
                      const std::vector<GeneCall> &calls);

}  // namespace copyhmm

#endif
