// The two kinds of failure the program reports, each with its exit status.
#ifndef COPYHMM_CLI_ERRORS_H
#define COPYHMM_CLI_ERRORS_H

#include <stdexcept>

namespace cli {

constexpr int kExitUsage = 2;  // the command line itself is wrong
constexpr int kExitFailed = 1;  // the command line is sound but the work could not be done

// A wrong command line: unknown or repeated option, missing or malformed value.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Work that could not be done: a missing, unreadable or malformed file, a write that failed.
struct WorkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace cli

#endif
