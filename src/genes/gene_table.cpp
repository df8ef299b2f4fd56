/*
 * Writes the gene calls as text, one row per gene in input order. The three vectors work together
 * by index: calls[g] belongs to genes[g], and its segment field points into segments, so they must
 * be the ones the calls were made from.
 */
#include <cinttypes>
#include <cmath>

#include "genes/gene_calls.h"

namespace copyhmm {

namespace {

// Writes its own leading tab. Seventeen significant digits are enough for a double to be read back
// unchanged.
void put_real(std::FILE *out, double v) {
    if (std::isnan(v))
        std::fputs("\tNA", out);
    else
        std::fprintf(out, "\t%.17g", v);
}

}  // namespace

void write_gene_table(std::FILE *out, const std::vector<Gene> &genes,
                      const std::vector<CalledSegment> &segments,
                      const std::vector<GeneCall> &calls) {
    std::fputs("gene\tchrom\tstart\tend\tcopy_number\tcopy_ratio\tseg.mean\tsegment\tloc.start"
               "\tloc.end\tspans_breakpoint\n",
               out);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const Gene &gene = genes[g];
        std::fprintf(out, "%s\t%s\t%" PRId64 "\t%" PRId64, gene.name.c_str(), gene.chrom.c_str(),
                     gene.start, gene.end);
        // Tested before segments is indexed, since kNoSegment is no valid index. The six NAs fill
        // copy_number through loc.end and must follow any change to the header.
        if (calls[g].segment == kNoSegment) {
            std::fputs("\tNA\tNA\tNA\tNA\tNA\tNA\tFALSE\n", out);
            continue;
        }
        const CalledSegment &s = segments[calls[g].segment];
        std::fprintf(out, "\t%d", s.copy_number);
        put_real(out, s.copy_ratio);
        put_real(out, s.mean_log2_ratio);
        std::fprintf(out, "\t%zu\t%" PRId64 "\t%" PRId64 "\t%s\n", calls[g].segment + 1, s.start,
                     s.end, calls[g].spans_breakpoint ? "TRUE" : "FALSE");
    }
}

}  // namespace copyhmm
