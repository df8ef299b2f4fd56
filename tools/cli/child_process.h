// Runs another program and waits for it: its arguments passed as they are, never through a
// shell, its standard output sent to standard error (the program's own standard output may be
// an output file), and the signals the program blocks for its interrupt handling unblocked.
#ifndef COPYHMM_CLI_CHILD_PROCESS_H
#define COPYHMM_CLI_CHILD_PROCESS_H

#include <string>
#include <vector>

namespace cli {

struct ChildResult {
    int spawn_error = 0;  // errno when the program could not be started, else 0
    bool exited = false;  // ended through exit(), with status code; else killed by signal
    int code = 0;
    int signal = 0;
};

// argv[0] is a path, or a name looked up on PATH.
ChildResult run_child(const std::vector<std::string> &argv);

}  // namespace cli

#endif
