// copyhmm segment: copy-number states and segments of a window table.
#include <memory>
#include <optional>

#include "commands.h"
#include "distinct_paths.h"
#include "errors.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "segmentation.h"
#include "trace_parts.h"
#include "core/thread_pool.h"
#include "output/formats.h"
#include "table/window_table.h"

namespace cli {

// The extern declaration in commands.h gives this constant external linkage; without that header a
// const at namespace scope would be private to its source file. The text repeats facts set in the
// code below, such as the default of 1 thread, so change both together.
const char *const kSegmentHelp =
    "usage: copyhmm segment counts.tsv [options] -o PREFIX\n"
    "\n"
    "Segments a window table (chrom, start, end, sample, control; as 'copyhmm count' writes\n"
    "it; plain or gzip-compressed; '-' reads it from standard input) into copy-number states,\n"
    "one fit per chromosome, with the same rules as the R package's segment_counts(). Writes\n"
    "  PREFIX.segments.seg   segments in IGV's format (ID chrom loc.start loc.end num.mark\n"
    "                        seg.mean; seg.mean is the mean log2 ratio)\n"
    "  PREFIX.segments.tsv   the same with each segment's state, copy ratio and copy number,\n"
    "                        and its own level read as a copy number at the purity:\n"
    "                        copy_estimate, subclonal (between two copy numbers beyond the\n"
    "                        noise) and cellular_fraction (the share of tumour cells)\n"
    "  PREFIX.windows.tsv    every window with its state, copy ratio, copy number and log2\n"
    "                        ratio\n"
    "  PREFIX.params.tsv     per chromosome: starting values and fitted parameters; then,\n"
    "                        after a blank line, the ratio model's solutions: each reading\n"
    "                        of c0, purity and ploidy considered, ranked, the chosen first\n"
    "  PREFIX.vcf            VCF 4.2: a record per segment whose copy number is not 2\n"
    "                        (<DEL> or <DUP>, END, SVLEN, CN, FOLD_CHANGE_LOG = seg.mean,\n"
    "                        NUMMARK; the sample column is the ID, GT:CN)\n"
    "  PREFIX.bed            every segment: chrom start end CN=<copy number>, 0-based\n"
    "  and, with --gzip, each of them NAME.gz instead (BGZF, which bgzip and tabix read)\n"
    "\n"
    "  --model NAME        ratio (default: the sample's share of each window's reads,\n"
    "                      overdispersed, with tumour purity) or specified (the joint\n"
    "                      Gamma-Poisson model of both counts)\n"
    "  --states LIST       tumour copy ratios of the states, comma-separated (default: the\n"
    "                      model's); the second state is the normal one and must be 1\n"
    "  --c0 X              sample-to-control scale (default: estimated)\n"
    "  --purity X          tumour purity in (0, 1] (default: estimated; ratio model only)\n"
    "  --ploidy P          take the solution whose ploidy (the tumour's mean copy number\n"
    "                      over the windows) is nearest P instead of the rule's choice\n"
    "                      (ratio model only; the solutions are listed in PREFIX.params.tsv)\n"
    "  --sample-sex SEX    female, male or auto (default: auto, read from the depth of chrX\n"
    "                      against the autosomes); chrX and chrY are fitted and their copy\n"
    "                      numbers given against what the two sexes expect\n"
    "  --control-sex SEX   the same for the control\n"
    "  --no-merge-weak     keep every change of state the chromosome fits decode; by\n"
    "                      default the ratio model merges segments whose level the genome's\n"
    "                      correlated noise does not tell from a neighbour's (docs/models.md)\n"
    "  --threads N         chromosomes segmented at once, and threads that format and\n"
    "                      compress the outputs (default 1); the results do not depend on it\n"
    "  --trace-log FILE    write the fits' detailed trace, chromosome after chromosome\n"
    "                      ('-': standard output)\n"
    "  --id NAME           the ID column of the .seg and .segments.tsv files and the VCF's\n"
    "                      sample (default: PREFIX without its directory)\n"
    "  -o, --output PREFIX where to write the six files\n"
    "  --gzip              write them gzip-compressed, named NAME.gz (a --trace-log named\n"
    "                      FILE.gz is compressed with or without it)\n"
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

// Each entry is the long name, the alias (0 for none) and whether a value follows. The repeatable
// field is left at false throughout, so giving an option twice is a usage error.
const std::vector<OptionDef> kSegmentOptions = {
    {"model", 0, true},  {"states", 0, true},    {"c0", 0, true},       {"purity", 0, true},
    {"ploidy", 0, true},
    {"threads", 0, true}, {"trace-log", 0, true}, {"output", 'o', true}, {"id", 0, true},
    {"quiet", 0, false},  {"gzip", 0, false},    {"sample-sex", 0, true}, {"control-sex", 0, true},
    {"no-merge-weak", 0, false},
};

// Widened to 64 bits because parse_integer_in takes its bounds and returns its result in that
// type.
constexpr std::int64_t kMaxThreads = copyhmm::kMaxFitThreads;

// The names accepted and the names listed in the refusal both come from the library, so a model
// added there needs no change here.
copyhmm::Model parse_model(const std::string &text) {
    if (const auto m = copyhmm::model_named(text)) return *m;
    throw UsageError("invalid '--model' value '" + text + "': must be " +
                     copyhmm::model_names(""));
}

// Without the option sex keeps the value Settings gave it. With it, sex_setting both judges the
// text and fills sex, and a false result becomes the usage error.
void parse_sex(const Options &opts, const char *name, std::optional<copyhmm::Sex> &sex) {
    const auto v = opts.value(name);
    if (v && !copyhmm::sex_setting(*v, sex))
        throw UsageError(std::string("invalid '--") + name + "' value '" + *v +
                         "': must be female, male or auto");
}

// The part after the last slash: 'results/tumour' gives 'tumour', and a path without a slash comes
// back whole. A path ending in a slash would give an empty name, which parse_prefix refuses before
// this is used.
std::string base_name(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts from the library's defaults and overwrites only what the command line names, so an absent
// option leaves the library's own default or estimate in force. The first malformed value throws,
// in the order of the lines below.
copyhmm::Settings parse_settings(const Options &opts) {
    copyhmm::Settings settings;
    if (const auto v = opts.value("model")) settings.model = parse_model(*v);
    // The list replaces the default states as a whole: "0.5,1,1.5,2" gives four multipliers, in
    // the order typed.
    if (const auto v = opts.value("states"))
        settings.multipliers = parse_number_list(*v, "states");
    if (const auto v = opts.value("c0")) settings.c0 = parse_positive_number(*v, "c0");
    if (const auto v = opts.value("purity")) settings.purity = parse_positive_number(*v, "purity");
    parse_sex(opts, "sample-sex", settings.sample_sex);
    parse_sex(opts, "control-sex", settings.control_sex);
    if (const auto v = opts.value("ploidy")) settings.ploidy = parse_positive_number(*v, "ploidy");
    // The option is a negative one, so the flag is inverted: merging is on unless --no-merge-weak
    // is given.
    settings.merge_weak_segments = !opts.flag("no-merge-weak");
    return settings;
}

// The prefix of the outputs, refused when it cannot name files.
std::string parse_prefix(const Options &opts) {
    const std::string prefix = opts.required("output");
    // Elsewhere '-' stands for standard output, but here it would become the start of file names
    // such as '-.vcf'.
    if (prefix == "-")
        throw UsageError("invalid '--output' value '-': segment writes six files named from a "
                         "prefix, which standard output cannot take");
    // Suffixes are appended directly, so 'results/' would give 'results/.vcf', and an empty prefix
    // '.vcf'; the default ID taken from either would be empty too.
    if (prefix.empty() || prefix.back() == '/')
        throw UsageError("invalid '--output' value '" + prefix +
                         "': must end with the outputs' name prefix, as in 'results/tumour'");
    return prefix;
}

// The default goes through the same check as a given ID, so a prefix whose last part is no valid
// ID is refused with a message about --id; passing --id explicitly gets past that. The library's
// SettingsError is turned into a usage error because the fault lies in the command line.
std::string parse_id(const Options &opts, const std::string &prefix) {
    const std::string id = opts.value("id").value_or(base_name(prefix));
    try {
        copyhmm::check_output_id(id);
    } catch (const copyhmm::SettingsError &e) {
        throw UsageError(std::string("invalid '--id' value: ") + e.what());
    }
    return id;
}

// A '-' reads file descriptor 0, with "standard input" as the name passed along for it; a real
// file called '-' can be given as './-'. TableError becomes WorkError, so a bad table ends with
// the status for failed work, not for bad use.
copyhmm::WindowTable read_table(const std::string &path, int threads) {
    try {
        return path == "-" ? copyhmm::read_window_table_from(0, "standard input", threads)
                           : copyhmm::read_window_table(path, threads);
    } catch (const copyhmm::TableError &e) {
        throw WorkError(e.what());
    }
}

}  // namespace

// Runs in four stages: check the command line, read the table, open all outputs, then fit, write
// and rename. Options are checked first so that bad use is reported before a long read or fit
// begins. Failures leave as exceptions, and the outputs are held by owners on the stack, which are
// destroyed as the exception unwinds. Reaching the end returns 0.
int segment_command(const std::vector<std::string> &args) {
    const Options opts(args, kSegmentOptions);
    // With no argument the table is missing; with two or more, the second is the first one
    // unexpected and is the one named.
    if (opts.positional().size() != 1)
        throw UsageError(opts.positional().empty()
                             ? "the window table to segment is required"
                             : "one window table is segmented at a time; unexpected '" +
                                   opts.positional()[1] + "'");
    const std::string table_path = opts.positional()[0];
    const std::string prefix = opts.required("output");
    const copyhmm::Settings settings = parse_settings(opts);
    int threads = 1;
    // The range is checked on the 64-bit value before the cast, so a huge number is refused
    // instead of wrapping into a small int.
    if (const auto v = opts.value("threads"))
        threads = static_cast<int>(parse_integer_in(*v, "threads", 1, kMaxThreads));
    // Called for its checks alone, since prefix already holds the same text. It has to come before
    // parse_id, which derives the default ID from the prefix.
    parse_prefix(opts);
    const std::string id = parse_id(opts, prefix);
    // Here '-' is allowed, unlike for --output, because the trace is a single stream;
    // output_path_of turns it into /dev/stdout.
    const std::optional<std::string> trace_path =
        opts.value("trace-log") ? std::optional<std::string>(output_path_of(*opts.value("trace-log")))
                                : std::nullopt;
    const std::string compressed = opts.flag("gzip") ? ".gz" : "";
    std::vector<std::string> output_paths;
    // One path per library format, in the library's order: with --gzip the prefix 'results/tumour'
    // and the suffix '.vcf' give 'results/tumour.vcf.gz'. The vectors built from this list further
    // down keep that order.
    for (const copyhmm::OutputFormat &f : copyhmm::output_formats())
        output_paths.push_back(prefix + f.suffix + compressed);
    std::vector<NamedFile> outputs_named;
    for (const std::string &path : output_paths) outputs_named.push_back({"--output", path});
    if (trace_path) outputs_named.push_back({"--trace-log", *trace_path});
    // Must run before any output is opened. A table from standard input has no path to compare, so
    // the input list is then empty, but the outputs are still compared with one another, the trace
    // included.
    check_outputs_apart(table_path == "-" ? std::vector<NamedFile>{}
                                          : std::vector<NamedFile>{{"the window table", table_path}},
                        outputs_named);
    Progress progress("segment", opts.flag("quiet"));
    // The run's threads, started here once and shared by every parallel step below.
    const copyhmm::ThreadPool pool(threads);
    // Read before the outputs are opened: a malformed table then fails before any output file is
    // created, and the trace needs the number of chromosomes.
    const copyhmm::WindowTable table = read_table(table_path, threads);

    // Every output is opened before the work starts, so that an unwritable place is reported
    // at once; each appears under its name only after all are complete.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    // Held by pointer so that each OutputFile stays at one address while the vector grows.
    for (const std::string &path : output_paths)
        outputs.push_back(std::make_unique<OutputFile>(path, threads));
    std::unique_ptr<OutputFile> trace;
    // Declared after trace, so it is destroyed before the output it was built from.
    std::unique_ptr<TraceParts> parts;
    // segment_genome takes one trace path per chromosome whether or not a trace was asked for;
    // without --trace-log they all lead to /dev/null.
    std::vector<std::string> trace_paths(table.chrom_names.size(), "/dev/null");
    if (trace_path) {
        trace = std::make_unique<OutputFile>(*trace_path, threads);
        // A part for each chromosome lets fits that run at the same time write their traces apart;
        // join_into later puts them together in the one trace file.
        parts = std::make_unique<TraceParts>(*trace, table.chrom_names.size());
        trace_paths = parts->paths();
    }

    const copyhmm::Segmentation g =
        segment_genome(table, settings, threads, trace_paths, progress);
    // write_formats gets bare streams without names, so position alone ties a stream to its
    // format: these must stay in the order of output_formats().
    std::vector<std::FILE *> streams;
    for (const auto &out : outputs) streams.push_back(out->stream());
    copyhmm::write_formats(streams, id, table, g, threads);
    // parts is set exactly when trace is. The joining has to come before trace->finish(), which
    // closes the stream.
    if (trace) parts->join_into(*trace);
    // Every output is complete before any replaces its earlier file: a failed write leaves all
    // the earlier outputs as they were, not a mixture of old and new.
    for (auto &out : outputs) out->finish();
    // The trace belongs to the same set: it too is finished before the first publish(), so a
    // failed trace write stops the run with no output renamed.
    if (trace) trace->finish();
    for (auto &out : outputs) out->publish();
    if (trace) trace->publish();
    // Reached only once every publish() has succeeded. The path shown is that of the first format,
    // standing for the whole set.
    progress.note("wrote " + std::to_string(g.segments.size()) +
                  (g.segments.size() == 1 ? " segment to " : " segments to ") + outputs[0]->path());
    return 0;
}

}  // namespace cli
