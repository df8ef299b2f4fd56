// copyhmm plot: a PNG of one sample's segmentation, drawn from the tables 'copyhmm segment'
// wrote by the R package's plot() through Rscript, so that the program and R draw the same
// picture with one implementation.
#include <sys/stat.h>

#include <cstring>

#include "child_process.h"
#include "commands.h"
#include "distinct_paths.h"
#include "errors.h"
#include "options.h"
#include "output_file.h"
#include "trace_parts.h"

namespace cli {

const char *const kPlotHelp =
    "usage: copyhmm plot PREFIX [options] -o FILE.png\n"
    "\n"
    "Draws the segmentation that 'copyhmm segment -o PREFIX' wrote (PREFIX.windows.tsv,\n"
    "PREFIX.segments.tsv, PREFIX.params.tsv) into a PNG file: every window's log2 ratio\n"
    "coloured by its state, the segments' levels, copy numbers on the right; the R package's\n"
    "plot(), run through Rscript (R and the copyhmm R package must be installed; a package\n"
    "outside R's own library is found through R_LIBS).\n"
    "\n"
    "  --states LIST      the --states the segmentation was run with, if any (the tables do\n"
    "                     not list the states that no window is in)\n"
    "  --chrom NAME       one chromosome (default: the whole genome)\n"
    "  --width N          width in pixels (default 1600)\n"
    "  --height N         height in pixels (default 800)\n"
    "  --rscript PROGRAM  Rscript to run, a path or a name on PATH (default: Rscript)\n"
    "  -o, --output FILE  the PNG file to write ('-': standard output)\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 done, 1 the work failed (R or the package is missing, a table is missing\n"
    "or does not match, an unknown chromosome), 2 bad use of the command line. On failure no\n"
    "output file is left behind.\n";

namespace {

const std::vector<OptionDef> kPlotOptions = {
    {"states", 0, true}, {"chrom", 0, true},   {"width", 0, true},
    {"height", 0, true}, {"rscript", 0, true}, {"output", 'o', true},
};

constexpr std::int64_t kLeastPixels = 100, kMostPixels = 30000;

// Constant R code: the file names reach it as arguments, read with commandArgs(). Status 3:
// the package could not be loaded; 4: it refused, its message already shown.
const char *const kPlotCode =
    "tryCatch(invisible(loadNamespace('copyhmm')), error = function(e) {"
    " message(conditionMessage(e)); quit(save = 'no', status = 3L) });"
    "tryCatch(invisible(copyhmm:::plot_program_outputs(commandArgs(trailingOnly = TRUE))),"
    " error = function(e) {"
    " message('copyhmm plot: ', conditionMessage(e)); quit(save = 'no', status = 4L) })";
constexpr int kPackageMissing = 3, kRefused = 4;

std::string pixels(const Options &opts, const char *name, const char *fallback) {
    const auto text = opts.value(name);
    return std::to_string(parse_integer_in(text ? *text : fallback, name, kLeastPixels,
                                           kMostPixels));
}

// Runs Rscript; throws WorkError when it cannot start or fails. Returns false when R refused
// the tables or settings, with its message shown.
bool draw_with_r(const std::string &rscript, const std::vector<std::string> &args) {
    std::vector<std::string> argv = {rscript, "-e", kPlotCode};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult r = run_child(argv);
    if (r.spawn_error != 0)
        throw WorkError("cannot run Rscript '" + rscript + "': " + std::strerror(r.spawn_error) +
                        " (install R, or give its path with --rscript)");
    if (r.exited && r.code == 0) return true;
    if (r.exited && r.code == kRefused) return false;
    if (r.exited && r.code == kPackageMissing)
        throw WorkError("the copyhmm R package could not be loaded by '" + rscript +
                        "' (R's message is above): install it with R CMD INSTALL, and set "
                        "R_LIBS to its library if that is not one of R's own");
    throw WorkError("Rscript '" + rscript + "' " +
                    (r.exited ? "ended with exit status " + std::to_string(r.code)
                              : "was killed by signal " + std::to_string(r.signal)));
}

bool non_empty_file(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

int plot_command(const std::vector<std::string> &args) {
    const Options opts(args, kPlotOptions);
    if (opts.positional().size() != 1)
        throw UsageError("one PREFIX is required (the -o of 'copyhmm segment')");
    const std::string prefix = opts.positional().front();
    const std::string output_path = output_path_of(opts.required("output"));
    const std::string states = opts.value("states").value_or("");
    if (!states.empty()) parse_number_list(states, "states");
    const std::string chrom = opts.value("chrom").value_or("");
    if (opts.value("chrom") && chrom.empty()) throw UsageError("invalid '--chrom' value ''");
    const std::string width = pixels(opts, "width", "1600"), height = pixels(opts, "height", "800");
    const std::string rscript = opts.value("rscript").value_or("Rscript");
    if (rscript.empty()) throw UsageError("invalid '--rscript' value ''");

    std::vector<NamedFile> inputs;
    for (const char *suffix : {".windows.tsv", ".segments.tsv", ".params.tsv"})
        inputs.push_back({"PREFIX's table", prefix + suffix});
    check_outputs_apart(inputs, {{"--output", output_path}});

    // R draws into a private folder beside the output; the picture is then copied into the
    // output file, which is written as every output of the program is.
    OutputFile out(output_path);
    const TraceParts drawing(out, 1);
    const std::string picture = drawing.paths().front();
    if (!draw_with_r(rscript, {prefix, picture, states, chrom, width, height}))
        return kExitFailed;
    if (!non_empty_file(picture)) throw WorkError("Rscript '" + rscript + "' drew no picture");
    drawing.join_into(out);
    out.commit();
    return 0;
}

}  // namespace cli
