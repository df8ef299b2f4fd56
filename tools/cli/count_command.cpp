// copyhmm count: reads per window for a sample and a control BAM file, as a window table.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>

#include "bam_reads.h"
#include "bed_regions.h"
#include "control_pool.h"
#include "commands.h"
#include "distinct_paths.h"
#include "errors.h"
#include "mappability_track.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "reference_gc.h"
#include "window_table.h"

namespace cli {

// The defaults quoted in this text (mapping quality 20, one thread, 'sum') are plain words, so
// they have to change together with kDefaultMinMapq and the fallbacks in count_command.
const char *const kCountHelp =
    "usage: copyhmm count --sample S.bam --control C.bam [--control C2.bam ...] --bin-size N\n"
    "                     [options] -o counts.tsv\n"
    "\n"
    "Counts the reads of coordinate-sorted BAM files (a sample, one or more controls) in\n"
    "fixed-size windows and writes the window table (chrom, start, end, sample, control,\n"
    "then gc and n_fraction with --reference and mappability with --mappability) that\n"
    "'copyhmm segment' and the R package read.\n"
    "\n"
    "  --sample FILE      BAM file of the sample\n"
    "  --control FILE     BAM file of the control; all files must list the same reference\n"
    "                     sequences (names and lengths, in the same order). Given more than\n"
    "                     once, the controls are pooled by --pool, each file counted with\n"
    "                     the same filters (a panel of normals)\n"
    "  --pool RULE        how several controls are pooled per window: 'sum' (default) adds\n"
    "                     their reads; 'median' scales each normal to the median of their\n"
    "                     depths (a normal's depth: the mean of the middle half of its counts\n"
    "                     over the windows with reads) and takes the median of the scaled\n"
    "                     counts (of the middle two for an even number), rounded to a whole\n"
    "                     count, so that one normal's own waves do not become the sample's\n"
    "  --bin-size N       window size in bases, a positive integer\n"
    "  --min-mapq Q       count only reads of mapping quality Q or more (default 20: reads\n"
    "                     placed ambiguously in repeats would otherwise pile up there)\n"
    "  --regions FILE     BED file: count only within these regions; each window is a bin\n"
    "                     clipped to a region (overlapping regions are merged)\n"
    "  --reference FILE   FASTA file of the reference, indexed ('samtools faidx FILE'), with\n"
    "                     the BAM files' sequences (names and lengths): adds per window gc,\n"
    "                     the G+C share of its A/C/G/T bases (NA when it has none), and\n"
    "                     n_fraction, the share of its other bases (N), case-insensitive\n"
    "  --mappability FILE BED or bedGraph track, chrom start end score (the 4th field, from 0\n"
    "                     to 1), sorted and not overlapping per sequence: adds per window\n"
    "                     mappability, the mean score over the bases the track covers (NA\n"
    "                     when it covers none); sequences not in the BAM files are skipped\n"
    "  --threads N        decompression threads per BAM file (default 1)\n"
    "  -o, --output FILE  the window table to write ('-': standard output; a FILE ending in\n"
    "                     .gz is written gzip-compressed, as bgzip does)\n"
    "  --quiet            no progress notes on standard error\n"
    "  --help             this text\n"
    "\n"
    "Bins are 0-based and half-open, [i*N, (i+1)*N); the last bin of a sequence ends at its\n"
    "length. A read counts in the window holding its leftmost aligned base. Unmapped,\n"
    "secondary, supplementary, duplicate and QC-failed reads are not counted; each mate of a\n"
    "pair counts as a read. With --regions, the BAM index (FILE.bai or FILE.csi) is used when\n"
    "present, to skip the reads outside the regions.\n"
    "\n"
    "Counts already in two bedGraph files of the same bins (the sample's and the control's)\n"
    "become a window table with the one-line conversion in the README (\"Window tables\").\n"
    "\n"
    "Exit status: 0 done, 1 the work failed (a file is missing, unreadable, not BAM, not\n"
    "sorted, or the files disagree; the reference does not match them; the output cannot be\n"
    "written), 2 bad use of the command line. On failure no output file is left behind.\n";

namespace {

// Each entry holds the long name, the short letter or 0 for none, and whether a value follows. The
// fourth field, set for control alone, lets the option be repeated.
const std::vector<OptionDef> kCountOptions = {
    {"sample", 0, true},  {"control", 0, true, true}, {"pool", 0, true}, {"bin-size", 0, true},
    {"min-mapq", 0, true}, {"regions", 0, true},     {"reference", 0, true},
    {"mappability", 0, true}, {"threads", 0, true},  {"output", 'o', true},
    {"quiet", 0, false},
};

constexpr std::int64_t kDefaultMinMapq = 20;
constexpr std::int64_t kMaxMapq = 255;  // MAPQ is one byte
// The limit holds per BAM file, not per run: a sample and two controls at 64 may ask for 192
// threads together.
constexpr std::int64_t kMaxThreads = 64;

std::string tally_text(const ReadTally &t) {
    std::string s = std::to_string(t.counted) + " reads counted";
    // The index is cast to Skip, so the slots of skipped follow the order of the enum, and
    // kSkipKinds has to grow with it. Kinds with no reads are left out of the text.
    for (int k = 0; k < kSkipKinds; ++k)
        if (t.skipped[k] != 0)
            s += ", " + std::to_string(t.skipped[k]) + " " + skip_name(static_cast<Skip>(k));
    return s;
}

// What is counted and added per window: the windows of every reference, and the columns that
// the reference and the mappability track add to them.
struct CountPlan {
    RegionSet regions;                           // per reference, sorted and disjoint
    // Both outer vectors are indexed by tid. The position of a window in its inner vector is also
    // its index in the counts, the base compositions and the mappability means.
    std::vector<std::vector<Interval>> windows;  // per reference
    // Null without --reference, as mappability is empty without its option; both the header and
    // the rows test these two to decide which columns to write.
    std::unique_ptr<ReferenceGc> reference;
    std::optional<MappabilityMeans> mappability;
};

// Reads all the side inputs before the output file is opened, so a malformed regions file or a
// reference that does not match fails early. The windows have to be complete before the
// mappability track is read, because its means are taken over them.
CountPlan count_plan(const Options &opts, const std::vector<Reference> &refs,
                     std::int64_t bin_size, Progress &progress) {
    const std::optional<std::string> regions_path = opts.value("regions");
    CountPlan plan;
    // Without --regions each sequence is treated as a region of its own, so the later steps need
    // no separate case for it.
    plan.regions = regions_path ? read_bed_regions(*regions_path, refs) : whole_references(refs);
    // Adds an entry for every reference, even one with no regions, so that tid stays a valid
    // index. By the rule in the help text, bin size 100 and region [150,320) give [150,200),
    // [200,300) and [300,320).
    for (const auto &per_ref : plan.regions) plan.windows.push_back(windows_in(per_ref, bin_size));
    if (const auto path = opts.value("reference"))
        plan.reference = std::make_unique<ReferenceGc>(*path, refs);
    if (const auto path = opts.value("mappability")) {
        plan.mappability = read_mappability(*path, refs, plan.windows);
        // Unknown sequences in the track are only noted, whereas read_bed_regions refuses them in
        // a regions file.
        if (plan.mappability->skipped != 0)
            progress.note("mappability: " + std::to_string(plan.mappability->skipped) +
                          " intervals on sequences not in the BAM files skipped");
    }
    return plan;
}

// Every file the count reads, for the check that the output replaces none of them.
std::vector<NamedFile> count_inputs(const Options &opts, const std::vector<NamedFile> &bams) {
    std::vector<NamedFile> inputs = bams;
    // Index files are listed even when the run will not open them, as without --regions, so the
    // output cannot replace one in that case either.
    for (const NamedFile &bam : bams)
        for (const NamedFile &index : index_files(bam)) inputs.push_back(index);
    if (const auto path = opts.value("regions")) inputs.push_back({"--regions", *path});
    if (const auto path = opts.value("reference")) {
        inputs.push_back({"--reference", *path});
        // The reference's index files are never named on the command line, so they get a role of
        // their own for the message.
        for (const std::string &index : reference_index_paths(*path))
            inputs.push_back({"--reference's index", index});
    }
    if (const auto path = opts.value("mappability")) inputs.push_back({"--mappability", *path});
    return inputs;
}

// The lines of one reference's windows, with the columns the plan adds.
void write_reference_windows(std::FILE *out, const CountPlan &plan, std::size_t tid,
                             const std::string &name, const std::vector<std::uint64_t> &s,
                             const std::vector<std::uint64_t> &c) {
    const std::vector<Interval> &windows = plan.windows[tid];
    // Asks for all windows of the sequence in one call, bases[i] belonging to windows[i]. Without
    // a reference the vector is empty, so it may be indexed only under the check in the loop.
    const std::vector<BaseComposition> bases =
        plan.reference ? plan.reference->composition(tid, windows) : std::vector<BaseComposition>();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // The fields have to follow the order of the header: sample and control, then gc and
        // n_fraction, then mappability. As the optional columns vary, the line break is written
        // separately at the end.
        write_window_fields(out, name, windows[i], s[i], c[i]);
        if (plan.reference) {
            write_fraction_field(out, bases[i].gc);
            write_fraction_field(out, bases[i].n_fraction);
        }
        if (plan.mappability) write_fraction_field(out, plan.mappability->mean[tid][i]);
        std::fputc('\n', out);
    }
}

}  // namespace

// Works in three stages: the command line is parsed and checked, the inputs are opened and
// compared, and then the sequences are counted and written one by one. Bad option values are
// therefore reported before any BAM file is opened, and inputs that disagree before the output
// file is created. Only one sequence's counts are held here at a time, though the median rule
// keeps the pooled genome inside ControlPool.
int count_command(const std::vector<std::string> &args) {
    const Options opts(args, kCountOptions);
    if (!opts.positional().empty())
        throw UsageError("unexpected argument '" + opts.positional().front() + "'");
    const std::string sample_path = opts.required("sample");
    const std::vector<std::string> control_paths = opts.required_values("control");
    const std::int64_t bin_size = parse_positive_integer(opts.required("bin-size"), "bin-size");
    const std::string output_path = output_path_of(opts.required("output"));
    const auto mapq_text = opts.value("min-mapq");
    // The narrowing to int loses nothing, because the value lies between 0 and 255 or is the
    // default.
    const int min_mapq = static_cast<int>(
        mapq_text ? parse_integer_in(*mapq_text, "min-mapq", 0, kMaxMapq) : kDefaultMinMapq);
    const auto threads_text = opts.value("threads");
    const int threads =
        threads_text ? static_cast<int>(parse_integer_in(*threads_text, "threads", 1, kMaxThreads)) : 1;
    Progress progress("count", opts.flag("quiet"));
    const std::string pool_text = opts.value("pool").value_or("sum");
    // An unknown rule name gives an empty optional, which becomes a usage error here, before any
    // file is read.
    const std::optional<copyhmm::PoolRule> pool = copyhmm::pool_rule_named(pool_text);
    if (!pool)
        throw UsageError("invalid '--pool' value '" + pool_text + "': must be 'sum' or 'median'");

    // The index lets the reads outside the regions be skipped; counting whole sequences reads
    // every record anyway, and in order that is faster and needs less memory.
    const bool use_index = opts.value("regions").has_value();
    std::vector<NamedFile> bams = {{"--sample", sample_path}};
    for (const std::string &path : control_paths) bams.push_back({"--control", path});
    check_streams_once(bams);
    // Comes before the files are opened, so an output path that names an input is refused while
    // that input is still untouched.
    check_outputs_apart(count_inputs(opts, bams), {{"--output", output_path}});
    // The sample is opened before the controls because ControlPool compares each control's
    // sequences with it.
    BamReads sample(sample_path, "sample", threads, use_index);
    ControlPool control(control_paths, sample, threads, use_index, *pool);
    // Refers to the list inside sample rather than a copy; its order defines tid for the plan, the
    // counts and the rows.
    const std::vector<Reference> &refs = sample.references();
    const CountPlan plan = count_plan(opts, refs, bin_size, progress);

    // Returns at once for a single control or the sum rule. For the median it makes a full pass
    // over every control, and it runs before the output is opened because the pooling may be
    // refused.
    control.count_genome(plan.regions, bin_size, min_mapq);
    OutputFile out(output_path);
    write_window_header(out.stream(), plan.reference != nullptr, plan.mappability.has_value());
    std::uint64_t n_windows = 0;
    // Visits every sequence in ascending order, including those without windows, as BamReads
    // requires when it reads a file front to back without an index.
    for (std::size_t tid = 0; tid < refs.size(); ++tid) {
        const std::vector<Interval> &windows = plan.windows[tid];
        // Both count calls add to what the vectors hold, so they start at zero for each sequence.
        std::vector<std::uint64_t> s(windows.size(), 0), c(windows.size(), 0);
        sample.count(static_cast<int>(tid), plan.regions[tid], windows, min_mapq, s);
        control.count(static_cast<int>(tid), plan.regions[tid], windows, min_mapq, c);
        write_reference_windows(out.stream(), plan, tid, refs[tid].name, s, c);
        n_windows += windows.size();
        // With --regions many sequences may have no windows; they are still visited above but get
        // no note.
        if (!windows.empty())
            progress.note(refs[tid].name + ": " + std::to_string(windows.size()) + " windows");
    }
    // Both finish calls come before the commit because they can still find that a piped BAM file
    // was cut short, and a table made from such a file must not be kept.
    sample.finish();
    control.finish();
    out.commit();
    // The closing notes follow the commit, so "wrote" appears only once the table is in place.
    progress.note("sample: " + tally_text(sample.tally()));
    progress.note("control: " + tally_text(control.tally()));
    progress.note("wrote " + std::to_string(n_windows) + " windows to " + output_path);
    return 0;
}

}  // namespace cli
