// The program's output files: the library's AtomicFile, its temporary file removed if the
// program is interrupted, and its failures reported as WorkError.
#ifndef COPYHMM_CLI_OUTPUT_FILE_H
#define COPYHMM_CLI_OUTPUT_FILE_H

#include <cstdio>
#include <string>

#include "errors.h"
#include "output/atomic_file.h"

namespace cli {

class OutputFile {
public:
    // Throws WorkError when the temporary file cannot be created. A compressed output is
    // compressed on up to `threads` threads.
    explicit OutputFile(std::string path, int threads = 1);

    std::FILE *stream() { return file_.stream(); }
    const std::string &path() const { return file_.path(); }
    // Flushes, closes and renames; throws WorkError if any write or the rename failed.
    void commit();
    // commit() in two steps (see copyhmm::AtomicFile).
    void finish();
    void publish();
    // Whether it is written directly (standard output, a device, a pipe).
    bool direct() const { return file_.direct(); }

private:
    copyhmm::AtomicFile file_;
};

// The file an output option names: "-" is standard output.
std::string output_path_of(const std::string &argument);

// The program's message: "cannot create output file 'PATH': REASON" when the file could not be
// made or renamed into place, "cannot write output file 'PATH': REASON" when its data could not
// be written.
WorkError work_error(const copyhmm::AtomicFileError &e);

}  // namespace cli

#endif
