// Outputs that would replace an input or each other. An output is written under a temporary
// name and renamed over its path, so an output naming an input (through any spelling of the
// path or a symbolic link) would replace that input, and two outputs of one name would leave
// only the last.
#ifndef COPYHMM_CLI_DISTINCT_PATHS_H
#define COPYHMM_CLI_DISTINCT_PATHS_H

#include <string>
#include <vector>

namespace cli {

// A file of the command line and the option that names it ("--sample", "-o").
struct NamedFile {
    std::string option;
    std::string path;
};

// Throws UsageError, before anything is written, when an output is the same file as an input
// or as an earlier output.
void check_outputs_apart(const std::vector<NamedFile> &inputs,
                         const std::vector<NamedFile> &outputs);

}  // namespace cli

#endif
