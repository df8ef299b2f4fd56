// The gene calls as R's .C reaches them (genes/gene_calls.h); refusals go into the caller's
// error buffer (capi/guarded.h).
#include <cstring>
#include <string>
#include <vector>

#include "capi/guarded.h"
#include "copyhmm_segment.h"
#include "genes/gene_calls.h"

namespace copyhmm {

namespace {

// The 2 counts the tab after the name and the tab after the chromosome, so gene "TP53" on "chr17"
// takes 4 + 5 + 2 = 11 bytes. No terminating null is counted, and copyhmm_gene_bed_read writes
// none.
std::size_t name_bytes(const std::vector<Gene> &genes) {
    std::size_t bytes = 0;
    for (const Gene &g : genes) bytes += g.name.size() + g.chrom.size() + 2;
    return bytes;
}

}  // namespace

}  // namespace copyhmm

using namespace copyhmm;

extern "C" {

void copyhmm_gene_bed_size(char **path, int *n_genes, int *names_bytes, unsigned char *error) {
    guarded(error, nullptr, [&] {
        const std::vector<Gene> genes = read_gene_bed(path[0]);
        n_genes[0] = static_cast<int>(genes.size());
        names_bytes[0] = static_cast<int>(name_bytes(genes));
    });
}

// The file is parsed again here and no vector's length is checked, so it must be unchanged since
// copyhmm_gene_bed_size gave the sizes.
void copyhmm_gene_bed_read(char **path, unsigned char *names, double *start, double *end,
                           unsigned char *error) {
    guarded(error, nullptr, [&] {
        const std::vector<Gene> genes = read_gene_bed(path[0]);
        for (std::size_t i = 0; i < genes.size(); ++i) {
            for (const std::string *text : {&genes[i].name, &genes[i].chrom}) {
                std::memcpy(names, text->data(), text->size());
                // names moves on past each text and its tab, so the genes lie end to end with the
                // name before the chromosome.
                names += text->size();
                *names++ = '\t';
            }
            start[i] = static_cast<double>(genes[i].start);
            end[i] = static_cast<double>(genes[i].end);
        }
    });
}

void copyhmm_gene_calls(int *n_segments, char **seg_chrom, double *seg_start, double *seg_end,
                        int *n_genes, char **gene_chrom, double *gene_start, double *gene_end,
                        int *segment, int *spans_breakpoint, unsigned char *error) {
    guarded(error, nullptr, [&] {
        std::vector<CalledSegment> segments(static_cast<std::size_t>(n_segments[0]));
        for (std::size_t j = 0; j < segments.size(); ++j) {
            // Labels count from 1, as the returned segment indices do, so a refusal about j = 0
            // speaks of "segment 1".
            const std::string where = "segment " + std::to_string(j + 1);
            segments[j].chrom = seg_chrom[j];
            segments[j].start = gene_coordinate(seg_start[j], where, "loc.start");
            segments[j].end = gene_coordinate(seg_end[j], where, "loc.end");
        }
        std::vector<Gene> genes(static_cast<std::size_t>(n_genes[0]));
        for (std::size_t g = 0; g < genes.size(); ++g) {
            const std::string where = "gene " + std::to_string(g + 1);
            genes[g].chrom = gene_chrom[g];
            genes[g].start = gene_coordinate(gene_start[g], where, "start");
            genes[g].end = gene_coordinate(gene_end[g], where, "end");
            // The gene is checked only once its chromosome and both coordinates are filled in.
            check_gene(genes[g], where);
        }
        // The caller's two result vectors are written only after this returns, so a refusal up to
        // here leaves them untouched.
        const std::vector<GeneCall> calls = call_genes(segments, genes);
        for (std::size_t g = 0; g < calls.size(); ++g) {
            // Indices shift from 0-based to 1-based, which frees 0 to mean no segment: index 0
            // becomes 1. kNoSegment must be tested before the cast and the addition, or it would
            // be turned into an ordinary number.
            segment[g] = calls[g].segment == kNoSegment ? 0 : static_cast<int>(calls[g].segment) + 1;
            spans_breakpoint[g] = calls[g].spans_breakpoint;
        }
    });
}

}  // extern "C"
