/*
 * Builds each message as one complete line before taking the mutex, then writes and flushes it to
 * standard error; quiet drops notes only.
 */
#include "progress.h"

#include <cstdio>

namespace cli {

void Progress::note(const std::string &text) {
    if (!quiet_) write_line(text);
}

void Progress::warn(const std::string &text) { write_line("warning: " + text); }

void Progress::write_line(const std::string &text) {
    const std::string line = "copyhmm " + command_ + ": " + text + "\n";
    const std::lock_guard<std::mutex> lock(mutex_);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace cli
