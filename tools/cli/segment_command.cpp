// copyhmm segment: copy-number states and segments of a window table.
#include <memory>
#include <optional>

#include "commands.h"
#include "copyhmm_segment.h"
#include "errors.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "segment_outputs.h"
#include "segmentation.h"
#include "trace_parts.h"
#include "window_table.h"

namespace cli {

const char *const kSegmentHelp =
    "usage: copyhmm segment counts.tsv [options] -o PREFIX\n"
    "\n"
    "Segments a window table (chrom, start, end, sample, control; as 'copyhmm count' writes\n"
    "it) into copy-number states, one fit per chromosome, with the same default rules as the\n"
    "R package's segment_counts(). Writes\n"
    "  PREFIX.segments.seg   segments in IGV's format (ID chrom loc.start loc.end num.mark\n"
    "                        seg.mean; seg.mean is the mean log2 ratio)\n"
    "  PREFIX.windows.tsv    every window with its state, copy ratio and log2 ratio\n"
    "  PREFIX.params.tsv     per chromosome: starting values and fitted parameters\n"
    "\n"
    "  --states LIST       copy-ratio multipliers of the states, comma-separated (default\n"
    "                      0.5,1,1.5,2); the second state is the normal one and must be 1\n"
    "  --c0 X              sample-to-control scale (default: estimated from the windows near\n"
    "                      the most common log ratio, robust to large gains and losses)\n"
    "  --threads N         chromosomes segmented at once (default 1); the results do not\n"
    "                      depend on it\n"
    "  --trace-log FILE    write the fits' detailed trace, chromosome after chromosome\n"
    "  --id NAME           the ID column of the .seg file (default: PREFIX without its\n"
    "                      directory)\n"
    "  -o, --output PREFIX where to write the three tables\n"
    "  --quiet             no progress notes on standard error\n"
    "  --help              this text\n"
    "\n"
    "Windows whose two counts are both 0 carry no information: they are dropped before the\n"
    "fit, counted in PREFIX.params.tsv and get NA in PREFIX.windows.tsv. Standard output is\n"
    "not used; the library's own notes go to standard error (nowhere with --quiet).\n"
    "\n"
    "Exit status: 0 done, 1 the work failed (the table is missing or malformed, an output\n"
    "cannot be written), 2 bad use of the command line. On failure no output file is left\n"
    "behind.\n";

namespace {

const std::vector<OptionDef> kSegmentOptions = {
    {"states", 0, true},    {"c0", 0, true}, {"threads", 0, true}, {"trace-log", 0, true},
    {"output", 'o', true},  {"id", 0, true}, {"quiet", 0, false},
};

constexpr std::int64_t kMaxThreads = 256;

std::vector<double> parse_states(const std::string &text) {
    const std::vector<double> K = parse_number_list(text, "states");
    if (K.size() < 2)
        throw UsageError("invalid '--states' value '" + text + "': at least 2 states are needed");
    if (K[1] != 1.0)
        throw UsageError("invalid '--states' value '" + text +
                         "': the second state is the normal one, where the chain starts, and "
                         "its multiplier must be 1");
    return K;
}

std::string base_name(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int segment_command(const std::vector<std::string> &args) {
    const Options opts(args, kSegmentOptions);
    if (opts.positional().size() != 1)
        throw UsageError(opts.positional().empty()
                             ? "the window table to segment is required"
                             : "one window table is segmented at a time; unexpected '" +
                                   opts.positional()[1] + "'");
    const std::string table_path = opts.positional()[0];
    const std::string prefix = opts.required("output");
    SegmentSettings settings;
    if (const auto v = opts.value("states")) settings.multipliers = parse_states(*v);
    if (const auto v = opts.value("c0")) settings.c0 = parse_positive_number(*v, "c0");
    if (const auto v = opts.value("threads"))
        settings.threads = static_cast<int>(parse_integer_in(*v, "threads", 1, kMaxThreads));
    const std::string id = opts.value("id").value_or(base_name(prefix));
    if (id.empty() || id.find_first_of("\t\n") != std::string::npos)
        throw UsageError("invalid '--id' value: must be a name without tabs or line ends");
    Progress progress("segment", opts.flag("quiet"));

    const std::vector<ChromWindows> table = read_window_table(table_path);
    // Every output is opened before the work starts, so that an unwritable place is reported
    // at once; each appears under its name only after all are complete.
    OutputFile seg(prefix + ".segments.seg"), windows(prefix + ".windows.tsv"),
        params(prefix + ".params.tsv");
    std::unique_ptr<OutputFile> trace;
    std::unique_ptr<TraceParts> parts;
    if (const auto path = opts.value("trace-log")) {
        trace = std::make_unique<OutputFile>(*path);
        parts = std::make_unique<TraceParts>(*path, table.size());
        settings.trace_paths = parts->paths();
    } else {
        settings.trace_paths.assign(table.size(), "/dev/null");
    }

    const GenomeSegmentation g = segment_genome(table, settings, progress);
    write_segments(seg.stream(), id, table, g);
    write_windows(windows.stream(), table, g);
    write_params(params.stream(), table, g);
    if (trace) parts->join_into(*trace);
    seg.commit();
    windows.commit();
    params.commit();
    if (trace) trace->commit();
    progress.note("wrote " + std::to_string(g.segments.size()) + " segments to " + seg.path());
    return 0;
}

}  // namespace cli
