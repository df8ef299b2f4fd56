// Outputs that would replace an input or each other. An output is written under a temporary
// name and renamed over its path, so an output naming an input (through any spelling of the
// path or a symbolic link) would replace that input, and two outputs of one name would leave
// only the last. Both front ends check their files with this before anything is written.
#ifndef COPYHMM_OUTPUT_DISTINCT_PATHS_H
#define COPYHMM_OUTPUT_DISTINCT_PATHS_H

#include <stdexcept>
#include <string>
#include <vector>

namespace copyhmm {

// A file a front end reads or writes and the argument that names it ("--sample", "log_file").
struct NamedFile {
    std::string argument;
    std::string path;
};

// Two named files that are one.
class PathClash : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// One path with every symbolic link and "." or ".." resolved, or one existing file under two
// names (a hard link).
bool same_file(const std::string &a, const std::string &b);

// Throws PathClash when an output is the same file as an input or as an earlier output.
void refuse_clashing_outputs(const std::vector<NamedFile> &inputs,
                         const std::vector<NamedFile> &outputs);

}  // namespace copyhmm

#endif
