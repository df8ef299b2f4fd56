// The subcommands. Each takes its arguments after the subcommand's name and returns the exit
// status; bad use throws UsageError and failed work WorkError (the caller reports them).
#ifndef COPYHMM_CLI_COMMANDS_H
#define COPYHMM_CLI_COMMANDS_H

#include <string>
#include <vector>

namespace cli {

extern const char *const kCountHelp;
extern const char *const kSegmentHelp;
extern const char *const kCohortSegHelp;
extern const char *const kPlotHelp;
extern const char *const kGenesHelp;

int count_command(const std::vector<std::string> &args);
int segment_command(const std::vector<std::string> &args);
int cohort_seg_command(const std::vector<std::string> &args);
int plot_command(const std::vector<std::string> &args);
int genes_command(const std::vector<std::string> &args);

}  // namespace cli

#endif
