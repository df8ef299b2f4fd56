/*
 * Composes each note before taking the lock, which is then held just to write and flush it.
 */
#include "progress.h"

#include <cstdio>

namespace cli {

void Progress::note(const std::string &text) {
    if (quiet_) return;
    const std::string line = "copyhmm " + command_ + ": " + text + "\n";
    const std::lock_guard<std::mutex> lock(mutex_);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace cli
