// copyhmm cohort-seg: the .seg files of several samples merged into one for a cohort.
#include "commands.h"
#include "distinct_paths.h"
#include "errors.h"
#include "interrupts.h"
#include "options.h"
#include "output_file.h"
#include "output/cohort_seg.h"

namespace cli {

const char *const kCohortSegHelp =
    "usage: copyhmm cohort-seg A.segments.seg B.segments.seg ... -o cohort.seg\n"
    "\n"
    "Merges the .seg files that 'copyhmm segment' writes, one per sample, into one IGV .seg\n"
    "file with a single header: the segments of each file in the order given. Each sample\n"
    "keeps its ID (set with 'copyhmm segment --id'); an ID found in two files is refused.\n"
    "\n"
    "  -o, --output FILE  the merged .seg file to write ('-': standard output)\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 done, 1 a file is missing or not a .seg file (the header, then lines of\n"
    "six tab-separated fields: an ID, whole coordinates and marker count, a number or NA as\n"
    "seg.mean), two share an ID, or the output cannot be written; 2 bad use of the command\n"
    "line. On failure no output file is left behind.\n";

namespace {

const std::vector<OptionDef> kCohortSegOptions = {{"output", 'o', true}};

}  // namespace

// Checks the whole command line first, so bad use is reported before the merge starts; reading,
// merging and writing are then left to the library's merge_seg_files.
int cohort_seg_command(const std::vector<std::string> &args) {
    const Options opts(args, kCohortSegOptions);
    const std::string output_path = output_path_of(opts.required("output"));
    // One file is enough: it goes through the same merge as several.
    if (opts.positional().empty()) throw UsageError("at least one .seg file is required");
    std::vector<NamedFile> inputs;
    for (const std::string &path : opts.positional()) inputs.push_back({"a .seg file", path});
    // Has to precede the merge, since an output path that is also an input would replace that
    // sample's segments.
    check_outputs_apart(inputs, {{"--output", output_path}});
    try {
        // The paths go on in command-line order, which is the order of the segments in the merged
        // file.
        copyhmm::merge_seg_files(opts.positional(), output_path, &interrupt_cleanup());
    } catch (const copyhmm::AtomicFileError &e) {
        // Commands report failed work as WorkError, so the library's own error type is converted
        // here; other exceptions pass to the caller unchanged.
        throw work_error(e);
    }
    return 0;
}

}  // namespace cli
