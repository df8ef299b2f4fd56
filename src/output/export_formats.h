// The segments as the variant and interval files other tools read, in the table of formats
// (output/formats.h) beside the tables.
//
//   vcf  VCF 4.2: a record per segment whose copy number is not 2, at POS = loc.start + 1 (the
//        segment's first base, 1-based) to END = loc.end, REF N and ALT <DEL> or <DUP>, with
//        INFO IMPRECISE (the breakpoints are known to a window), SVTYPE, END, SVLEN (the
//        segment's length, negative for a deletion), CN (the state's copy number),
//        FOLD_CHANGE_LOG (the segment's mean log2 ratio) and NUMMARK (its fitted windows), and
//        one sample, named by the ID, with GT:CN. GT is 1/1 for copy number 0 (no copy left)
//        and 0/1 otherwise: one haplotype changed, the other's state unknown. QUAL is the
//        segment's confidence (the mean posterior of its windows' states) phred-scaled,
//        -10 log10(1 - confidence) to the nearest whole number, at most 99; '.' where it has
//        none (the specified model). FILTER is
//        '.'. The header names every chromosome
//        of the table as a contig whose length is the end of its last window, and holds no
//        date, so that the same segments always give the same bytes.
//   bed  BED: every segment, normal ones included, as chrom, loc.start, loc.end (0-based,
//        half-open, as in the tables) and the name CN=<copy number>; no header or track line,
//        so that sort, bedtools and tabix -p bed read it as it is.
#ifndef COPYHMM_OUTPUT_EXPORT_FORMATS_H
#define COPYHMM_OUTPUT_EXPORT_FORMATS_H

#include <cstdio>
#include <string>

#include "pipeline/pipeline.h"

namespace copyhmm {

void write_vcf(std::FILE *out, const std::string &id, const WindowTable &table,
               const Segmentation &g);
void write_bed(std::FILE *out, const std::string &id, const WindowTable &table,
               const Segmentation &g);

}  // namespace copyhmm

#endif
