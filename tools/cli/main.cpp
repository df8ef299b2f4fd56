// copyhmm: copy-number segmentation from the command line, for pipelines.
//
//   copyhmm count      ...   reads per window from a sample and a control BAM file
//   copyhmm segment    ...   copy-number states of a window table
//   copyhmm cohort-seg ...   the .seg files of several samples in one
//   copyhmm plot       ...   a PNG of a segmentation, drawn by the R package
//   copyhmm genes      ...   each gene's copy number from a sample's segments
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "copyhmm.h"
#include "errors.h"
#include "interrupts.h"

namespace {

const char *const kMainHelp =
    "usage: copyhmm <command> [options]\n"
    "\n"
    "Copy-number segmentation of paired read counts with a hidden Markov model.\n"
    "\n"
    "commands:\n"
    "  count       reads per fixed-size window from a sample and a control BAM file\n"
    "  segment     copy-number states and segments of a window table\n"
    "  cohort-seg  the .seg files of several samples merged into one\n"
    "  plot        a PNG of a segmentation (through R and the copyhmm R package)\n"
    "  genes       each gene's copy number from a sample's segments\n"
    "\n"
    "  copyhmm <command> --help   the options of a command\n"
    "  copyhmm --version          the version\n"
    "\n"
    "From two BAM files to segments:\n"
    "  copyhmm count --sample tumour.bam --control normal.bam --bin-size 10000 -o counts.tsv\n"
    "  copyhmm segment counts.tsv -o tumour    (writes tumour.segments.seg, tumour.vcf and more)\n"
    "A tumour against a panel of normals: give --control once for each normal.\n"
    "A cohort's samples in one .seg file:\n"
    "  copyhmm cohort-seg tumour1.segments.seg tumour2.segments.seg -o cohort.seg\n"
    "Genes' copy numbers:\n"
    "  copyhmm genes tumour.segments.tsv --genes genes.bed -o tumour.genes.tsv\n";

// One row of the command table: the word typed, the text for --help, and the function that
// receives the arguments after that word and returns the exit status.
struct Command {
    const char *name;
    const char *help;
    int (*run)(const std::vector<std::string> &);
};

// main() searches this table by name. The list in kMainHelp is separate text, so a new command has
// to be added in both places.
const Command kCommands[] = {
    {"count", cli::kCountHelp, cli::count_command},
    {"segment", cli::kSegmentHelp, cli::segment_command},
    {"cohort-seg", cli::kCohortSegHelp, cli::cohort_seg_command},
    {"plot", cli::kPlotHelp, cli::plot_command},
    {"genes", cli::kGenesHelp, cli::genes_command},
};

// Stops at "--", as the Options parser does, because words after it are positional: "-- --help"
// names a file called "--help".
bool asks_for_help(const std::vector<std::string> &args) {
    for (const auto &a : args) {
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

// Turns each exception from a command into a message on standard error and an exit status, so
// commands report failure by throwing.
int run(const Command &command, const std::vector<std::string> &args) {
    const std::string who = std::string("copyhmm ") + command.name + ": ";
    try {
        // Help is settled before the command parses anything, so "copyhmm genes --help" works
        // without the required options.
        if (asks_for_help(args)) {
            std::fputs(command.help, stdout);
            return 0;
        }
        return command.run(args);
    } catch (const cli::UsageError &e) {
        // UsageError and WorkError both derive from std::exception, so their handlers must stand
        // before the general one. Only this handler returns by itself; the others fall through to
        // kExitFailed at the end.
        std::fprintf(stderr, "%s%s\nTry 'copyhmm %s --help'.\n", who.c_str(), e.what(),
                     command.name);
        return cli::kExitUsage;
    } catch (const cli::WorkError &e) {
        std::fprintf(stderr, "%s%s\n", who.c_str(), e.what());
    } catch (const std::bad_alloc &) {
        // The text is fixed because what() of a bad_alloc seldom tells a user anything.
        std::fprintf(stderr, "%sout of memory\n", who.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s%s\n", who.c_str(), e.what());
    }
    return cli::kExitFailed;
}

}  // namespace

int main(int argc, char **argv) {
    // Signals are blocked here before any other thread exists, since threads started later inherit
    // the mask. An unblocked thread could take the signal and end the program without the
    // clean-up.
    cli::watch_interrupts();
    // Skips the program name and the command: "copyhmm genes a.tsv" has argc 3 and leaves
    // {"a.tsv"}. With no command both ends of the range are argv + argc, giving an empty list.
    const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--version") {
        std::printf("copyhmm %s\n", COPYHMM_VERSION);
        return 0;
    }
    if (first == "--help" || first == "-h") {
        std::fputs(kMainHelp, stdout);
        return 0;
    }
    for (const auto &c : kCommands)
        if (first == c.name) return run(c, args);
    if (first.empty())
        std::fprintf(stderr, "copyhmm: a command is required\n");
    else
        std::fprintf(stderr, "copyhmm: unknown command '%s'\n", first.c_str());
    // Unlike requested help, this goes to standard error, so a pipeline reading standard output
    // receives no help text as data.
    std::fputs(kMainHelp, stderr);
    return cli::kExitUsage;
}
