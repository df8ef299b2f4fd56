// The program's temporary files and folders are removed when it is interrupted (SIGINT, SIGTERM,
// SIGHUP), and it then exits with status 128 + the signal's number. Outputs already in place are
// never touched: only what has been registered here, the files not yet renamed into place.
//
// watch_interrupts() must run first in main(), before any thread starts: it blocks the signals
// in every thread and waits for them in a thread of its own, where removing files is safe.
#ifndef COPYHMM_CLI_INTERRUPTS_H
#define COPYHMM_CLI_INTERRUPTS_H

#include <string>

#include "output/atomic_file.h"

namespace cli {

void watch_interrupts();

// A file or empty folder to remove on interruption; registered later, removed earlier, so that
// a folder's files go before the folder.
void remove_on_interrupt(const std::string &path);
// Forgets the path: it has been renamed into place or removed.
void forget_on_interrupt(const std::string &path);

// Registers the library's temporary output files through the two functions above.
copyhmm::TemporaryFileWatcher &interrupt_cleanup();

}  // namespace cli

#endif
