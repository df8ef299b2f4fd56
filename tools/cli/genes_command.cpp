// copyhmm genes: each gene's copy number from a sample's segments.
#include "commands.h"
#include "distinct_paths.h"
#include "errors.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "genes/gene_calls.h"

namespace cli {

const char *const kGenesHelp =
    "usage: copyhmm genes SEGMENTS.tsv --genes GENES.bed -o OUT.tsv\n"
    "\n"
    "Gives each gene the copy number of the segment that covers most of it. SEGMENTS.tsv is\n"
    "a segment table as 'copyhmm segment' writes it (PREFIX.segments.tsv); GENES.bed holds\n"
    "chrom, start, end and name, tab-separated, 0-based and half-open (more columns, '#',\n"
    "'track' and 'browser' lines are ignored). Either may be gzip-compressed. Writes\n"
    "  gene chrom start end copy_number copy_ratio seg.mean segment loc.start loc.end\n"
    "  spans_breakpoint\n"
    "one line per gene in the BED file's order: segment is the segment's row in SEGMENTS.tsv,\n"
    "spans_breakpoint TRUE when the gene overlaps more than one segment (the one covering most\n"
    "of it is given, the first of equal ones); a gene that overlaps no segment gets NA.\n"
    "\n"
    "  --genes FILE        the genes (BED)\n"
    "  -o, --output FILE   the table to write ('-': standard output; FILE.gz: compressed)\n"
    "  --quiet             no progress note on standard error\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 done, 1 a file is missing or malformed, 2 bad use of the command line.\n"
    "On failure no output file is left behind.\n";

namespace {

// An alias of 0 means that the option has only its long form. "help" is not listed because run()
// in main.cpp looks for it before the command parses its arguments.
const std::vector<OptionDef> kGenesOptions = {
    {"genes", 0, true}, {"output", 'o', true}, {"quiet", 0, false}};

// Each comparison or flag adds 0 or 1 to its counter. The two counts are taken separately, and the
// rest of the genes are not mentioned.
std::string summary(const std::vector<copyhmm::GeneCall> &calls) {
    std::size_t none = 0, spanning = 0;
    for (const copyhmm::GeneCall &c : calls) {
        none += c.segment == copyhmm::kNoSegment;
        spanning += c.spans_breakpoint;
    }
    return std::to_string(calls.size()) + (calls.size() == 1 ? " gene, " : " genes, ") +
           std::to_string(spanning) + " across a breakpoint, " + std::to_string(none) +
           " outside every segment";
}

}  // namespace

// Arguments are checked first, then both inputs are read, the calls made and the table written.
// Bad use leaves as UsageError, which run() in main.cpp turns into status 2; the library's
// GeneError becomes WorkError and so status 1.
int genes_command(const std::vector<std::string> &args) {
    const Options opts(args, kGenesOptions);
    // With several tables the message names the second, the first one too many: "a.tsv b.tsv
    // c.tsv" reports 'b.tsv'.
    if (opts.positional().size() != 1)
        throw UsageError(opts.positional().empty()
                             ? "the segment table is required"
                             : "one segment table at a time; unexpected '" +
                                   opts.positional()[1] + "'");
    const std::string segments_path = opts.positional()[0];
    const std::string genes_path = opts.required("genes");
    const std::string output_path = output_path_of(opts.required("output"));
    // This has to stay ahead of the OutputFile below, so that an output naming one of the inputs
    // is refused while that input is still untouched.
    check_outputs_apart({{"the segment table", segments_path}, {"--genes", genes_path}},
                        {{"--output", output_path}});
    Progress progress("genes", opts.flag("quiet"));
    try {
        const std::vector<copyhmm::CalledSegment> segments =
            copyhmm::read_segment_table(segments_path);
        const std::vector<copyhmm::Gene> genes = copyhmm::read_gene_bed(genes_path);
        const std::vector<copyhmm::GeneCall> calls = copyhmm::call_genes(segments, genes);
        // The output is created only once both inputs have been read and the calls made, so a
        // malformed table or BED file fails before there is any output to undo.
        OutputFile out(output_path);
        copyhmm::write_gene_table(out.stream(), genes, segments, calls);
        // Committing comes after the whole table is written; an exception before this point leaves
        // the output uncommitted. The note follows the commit, so a failure there is not announced
        // as a written file.
        out.commit();
        progress.note("wrote " + summary(calls) + " to " + output_path);
    } catch (const copyhmm::GeneError &e) {
        throw WorkError(e.what());
    }
    return 0;
}

}  // namespace cli
