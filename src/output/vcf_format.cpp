#include <cinttypes>
#include <cmath>

#include "copyhmm.h"
#include "output/export_formats.h"

namespace copyhmm {

namespace {


const char *const kVcfDefinitions =
    "##ALT=<ID=DEL,Description=\"Deletion\">\n"
    "##ALT=<ID=DUP,Description=\"Duplication\">\n"
    "##INFO=<ID=IMPRECISE,Number=0,Type=Flag,Description=\"Imprecise structural variation\">\n"
    "##INFO=<ID=SVTYPE,Number=1,Type=String,Description=\"Type of structural variant\">\n"
    "##INFO=<ID=END,Number=1,Type=Integer,Description=\"End position of the variant described "
    "in this record\">\n"
    "##INFO=<ID=SVLEN,Number=1,Type=Integer,Description=\"Difference in length between REF and "
    "ALT alleles\">\n"
    "##INFO=<ID=CN,Number=1,Type=Integer,Description=\"Copy number of the segment's state\">\n"
    "##INFO=<ID=FOLD_CHANGE_LOG,Number=1,Type=Float,Description=\"Mean log2 ratio of the "
    "segment's windows\">\n"
    "##INFO=<ID=NUMMARK,Number=1,Type=Integer,Description=\"Windows fitted in the segment\">\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=CN,Number=1,Type=Integer,Description=\"Copy number genotype for imprecise "
    "events\">\n";

void put_header(std::FILE *out, const std::string &id, const WindowTable &t) {
    std::fprintf(out, "##fileformat=VCFv4.2\n##source=copyhmm %s\n", COPYHMM_VERSION);
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c)
        std::fprintf(out, "##contig=<ID=%s,length=%" PRId64 ">\n", t.chrom_names[c].c_str(),
                     t.end[t.chrom_first[c + 1] - 1]);
    std::fputs(kVcfDefinitions, out);
    std::fprintf(out, "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t%s\n", id.c_str());
}

// The segment's confidence would go into QUAL; the fits record none yet.
const char *quality(const Segment &) { return "."; }

void put_record(std::FILE *out, const WindowTable &t, const Segment &s, int copies, int normal) {
    const bool loss = copies < normal;
    const std::int64_t start = t.start[s.first], end = t.end[s.last];
    std::fprintf(out, "%s\t%" PRId64 "\t.\tN\t%s\t%s\t.\tIMPRECISE;SVTYPE=%s;END=%" PRId64
                      ";SVLEN=%" PRId64 ";CN=%d;FOLD_CHANGE_LOG=",
                 t.chrom_names[s.chrom].c_str(), start + 1, loss ? "<DEL>" : "<DUP>",
                 quality(s), loss ? "DEL" : "DUP", end, loss ? start - end : end - start,
                 copies);
    if (std::isnan(s.mean_log2_ratio))
        std::fputs(".", out);
    else
        std::fprintf(out, "%.17g", s.mean_log2_ratio);
    std::fprintf(out, ";NUMMARK=%d\tGT:CN\t%s:%d\n", s.n_windows, copies == 0 ? "1/1" : "0/1",
                 copies);
}

}  // namespace

void write_vcf(std::FILE *out, const std::string &id, const WindowTable &t,
               const Segmentation &g) {
    put_header(out, id, t);
    for (const Segment &s : g.segments) {
        const int copies = copy_number(g.plan, s.chrom, s.state);
        const int normal = normal_copies(g.plan, s.chrom);
        if (copies != normal) put_record(out, t, s, copies, normal);
    }
}

}  // namespace copyhmm
