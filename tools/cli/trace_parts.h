// The trace log of 'segment --trace-log F': every chromosome's call appends to a file of its
// own in a private directory beside F (calls run on several threads at once), and the parts
// are joined into F in the table's chromosome order, so F is the same whatever the number of
// threads. The directory and its parts are removed in every case.
#ifndef COPYHMM_CLI_TRACE_PARTS_H
#define COPYHMM_CLI_TRACE_PARTS_H

#include <string>
#include <vector>

#include "output_file.h"

namespace cli {

class TraceParts {
public:
    // Beside the trace log's file, or in the temporary folder ($TMPDIR, else /tmp) when the log
    // is written directly (standard output, a device); throws WorkError when the directory
    // cannot be made.
    TraceParts(const OutputFile &trace, std::size_t n_parts);
    ~TraceParts();
    TraceParts(const TraceParts &) = delete;
    TraceParts &operator=(const TraceParts &) = delete;

    const std::vector<std::string> &paths() const { return paths_; }
    // Appends every part, in order, to out; throws WorkError when a part cannot be read.
    void join_into(OutputFile &out) const;

private:
    std::string dir_;
    std::vector<std::string> paths_;
};

}  // namespace cli

#endif
