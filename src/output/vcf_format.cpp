/*
 * Writes a segmentation as a VCF with one sample column: a header drawn from the window table,
 * then a record for each segment whose copy number differs from its chromosome's normal one. The
 * segments hold indices into the table, so it must be the one they were made from. Text gathers in
 * a single buffer that is emptied whenever it reaches kTextFlushBytes, which keeps memory bounded
 * on a long list.
 */
#include <algorithm>
#include <cmath>

#include "copyhmm.h"
#include "output/export_formats.h"
#include "output/text_buffer.h"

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

void put_header(TextBuffer &b, const std::string &id, const WindowTable &t) {
    b.text("##fileformat=VCFv4.2\n##source=copyhmm ").text(COPYHMM_VERSION).character('\n');
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c) {
        b.text("##contig=<ID=").text(t.chrom_names[c]).text(",length=");
        // chrom_first[c + 1] - 1 is the chromosome's last window, so the length given is where the
        // windows end. This needs an entry past the last chromosome and at least one window in
        // each.
        b.integer(t.end[t.chrom_first[c + 1] - 1]).text(">\n");
    }
    b.text(kVcfDefinitions);
    b.text("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t").text(id).character('\n');
}

// The segment's confidence as a phred-scaled QUAL, -10 log10(1 - confidence), to the nearest
// whole number and at most kMaxQuality; '.' without a confidence.
constexpr long kMaxQuality = 99;

void put_quality(TextBuffer &b, const Segment &s) {
    if (std::isnan(s.confidence)) {
        b.character('.');
        return;
    }
    // A confidence of 0.99 leaves 0.01 and gives 20; 0.999 gives 30. At exactly 1 nothing is left
    // and the logarithm would be infinite, hence the fixed maximum.
    const double miss = 1.0 - s.confidence;
    const long q = miss > 0.0 ? std::lround(-10.0 * std::log10(miss)) : kMaxQuality;
    b.integer(std::min(q, kMaxQuality));
}

void put_record(TextBuffer &b, const WindowTable &t, const Segment &s, int copies, int normal) {
    // The caller passes only copies that differ from normal, so whatever is not a loss is a gain.
    const bool loss = copies < normal;
    // Table starts count from 0 and VCF positions from 1: a segment from 10000 to 20000 gets POS
    // 10001, END 20000 and SVLEN 10000, or -10000 for a loss.
    const std::int64_t start = t.start[s.first], end = t.end[s.last];
    b.text(t.chrom_names[s.chrom]).character('\t').integer(start + 1).text("\t.\tN\t");
    b.text(loss ? "<DEL>" : "<DUP>").character('\t');
    put_quality(b, s);
    b.text("\t.\tIMPRECISE;SVTYPE=").text(loss ? "DEL" : "DUP").text(";END=").integer(end);
    b.text(";SVLEN=").integer(loss ? start - end : end - start).text(";CN=").integer(copies);
    b.text(";FOLD_CHANGE_LOG=");
    if (std::isnan(s.mean_log2_ratio))
        b.character('.');
    else
        b.real(s.mean_log2_ratio);
    // Only a segment with no copies left is written as homozygous; other losses and gains of
    // whatever size are 0/1.
    b.text(";NUMMARK=").integer(s.n_windows).text("\tGT:CN\t").text(copies == 0 ? "1/1" : "0/1");
    b.character(':').integer(copies).character('\n');
}

}  // namespace

void write_vcf(std::FILE *out, const std::string &id, const WindowTable &t,
               const Segmentation &g) {
    TextBuffer b;
    put_header(b, id, t);
    for (const Segment &s : g.segments) {
        const int copies = copy_number(g.plan, s.chrom, s.state);
        const int normal = normal_copies(g.plan, s.chrom);
        // Normal depends on the chromosome: where it is 1, a segment of one copy gets no record
        // and one of two copies is a duplication.
        if (copies != normal) put_record(b, t, s, copies, normal);
        if (b.size() >= kTextFlushBytes) b.flush_to(out);
    }
    b.flush_to(out);
}

}  // namespace copyhmm
