// copyhmm count: reads per window for a sample and a control BAM file, as a window table.
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "bam_reads.h"
#include "bed_regions.h"
#include "control_pool.h"
#include "commands.h"
#include "distinct_paths.h"
#include "errors.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "window_table.h"

namespace cli {

const char *const kCountHelp =
    "usage: copyhmm count --sample S.bam --control C.bam [--control C2.bam ...] --bin-size N\n"
    "                     [options] -o counts.tsv\n"
    "\n"
    "Counts the reads of coordinate-sorted BAM files (a sample, one or more controls) in\n"
    "fixed-size windows and writes the window table (chrom, start, end, sample, control)\n"
    "that 'copyhmm segment' and the R package read.\n"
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
    "sorted, or the files disagree; the output cannot be written), 2 bad use of the command\n"
    "line. On failure no output file is left behind.\n";

namespace {

const std::vector<OptionDef> kCountOptions = {
    {"sample", 0, true},  {"control", 0, true, true}, {"pool", 0, true}, {"bin-size", 0, true},
    {"min-mapq", 0, true}, {"regions", 0, true},     {"threads", 0, true},
    {"output", 'o', true}, {"quiet", 0, false},
};

constexpr std::int64_t kDefaultMinMapq = 20;
constexpr std::int64_t kMaxMapq = 255;  // MAPQ is one byte
constexpr std::int64_t kMaxThreads = 64;

std::string tally_text(const ReadTally &t) {
    std::string s = std::to_string(t.counted) + " reads counted";
    for (int k = 0; k < kSkipKinds; ++k)
        if (t.skipped[k] != 0)
            s += ", " + std::to_string(t.skipped[k]) + " " + skip_name(static_cast<Skip>(k));
    return s;
}

}  // namespace

int count_command(const std::vector<std::string> &args) {
    const Options opts(args, kCountOptions);
    if (!opts.positional().empty())
        throw UsageError("unexpected argument '" + opts.positional().front() + "'");
    const std::string sample_path = opts.required("sample");
    const std::vector<std::string> control_paths = opts.required_values("control");
    const std::int64_t bin_size = parse_positive_integer(opts.required("bin-size"), "bin-size");
    const std::string output_path = output_path_of(opts.required("output"));
    const auto mapq_text = opts.value("min-mapq");
    const int min_mapq = static_cast<int>(
        mapq_text ? parse_integer_in(*mapq_text, "min-mapq", 0, kMaxMapq) : kDefaultMinMapq);
    const auto threads_text = opts.value("threads");
    const int threads =
        threads_text ? static_cast<int>(parse_integer_in(*threads_text, "threads", 1, kMaxThreads)) : 1;
    Progress progress("count", opts.flag("quiet"));
    const std::string pool_text = opts.value("pool").value_or("sum");
    const std::optional<copyhmm::PoolRule> pool = copyhmm::pool_rule_named(pool_text);
    if (!pool)
        throw UsageError("invalid '--pool' value '" + pool_text + "': must be 'sum' or 'median'");

    // The index lets the reads outside the regions be skipped; counting whole sequences reads
    // every record anyway, and in order that is faster and needs less memory.
    const std::optional<std::string> regions_path = opts.value("regions");
    std::vector<NamedFile> bams = {{"--sample", sample_path}};
    for (const std::string &path : control_paths) bams.push_back({"--control", path});
    check_streams_once(bams);
    std::vector<NamedFile> inputs = bams;
    for (const NamedFile &bam : bams)
        for (const NamedFile &index : index_files(bam)) inputs.push_back(index);
    if (regions_path) inputs.push_back({"--regions", *regions_path});
    check_outputs_apart(inputs, {{"--output", output_path}});
    BamReads sample(sample_path, "sample", threads, regions_path.has_value());
    ControlPool control(control_paths, sample, threads, regions_path.has_value(), *pool);
    const std::vector<Reference> &refs = sample.references();
    const RegionSet regions =
        regions_path ? read_bed_regions(*regions_path, refs) : whole_references(refs);

    control.count_genome(regions, bin_size, min_mapq);
    OutputFile out(output_path);
    write_window_header(out.stream());
    std::uint64_t n_windows = 0;
    for (std::size_t tid = 0; tid < refs.size(); ++tid) {
        const std::vector<Interval> windows = windows_in(regions[tid], bin_size);
        std::vector<std::uint64_t> s(windows.size(), 0), c(windows.size(), 0);
        sample.count(static_cast<int>(tid), regions[tid], windows, min_mapq, s);
        control.count(static_cast<int>(tid), regions[tid], windows, min_mapq, c);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            write_window_fields(out.stream(), refs[tid].name, windows[i], s[i], c[i]);
            std::fputc('\n', out.stream());
        }
        n_windows += windows.size();
        if (!windows.empty())
            progress.note(refs[tid].name + ": " + std::to_string(windows.size()) + " windows");
    }
    sample.finish();
    control.finish();
    out.commit();
    progress.note("sample: " + tally_text(sample.tally()));
    progress.note("control: " + tally_text(control.tally()));
    progress.note("wrote " + std::to_string(n_windows) + " windows to " + output_path);
    return 0;
}

}  // namespace cli
