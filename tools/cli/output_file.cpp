/*
 * Wraps the library's atomic file so that each AtomicFileError leaves here as a WorkError, worded
 * by the step that failed.
 */
#include "output_file.h"

#include "interrupts.h"

namespace cli {

// The try covers the member initialiser as well: file_ is constructed there, and a catch inside
// the body would miss its failure.
OutputFile::OutputFile(std::string path, int threads) try
    : file_(std::move(path), &interrupt_cleanup(), threads) {
} catch (const copyhmm::AtomicFileError &e) {
    throw work_error(e);
}

void OutputFile::commit() {
    // A throw here skips publish().
    finish();
    publish();
}

void OutputFile::finish() {
    try {
        file_.finish();
    } catch (const copyhmm::AtomicFileError &e) {
        throw work_error(e);
    }
}

void OutputFile::publish() {
    try {
        file_.publish();
    } catch (const copyhmm::AtomicFileError &e) {
        throw work_error(e);
    }
}

std::string output_path_of(const std::string &argument) {
    return argument == "-" ? "/dev/stdout" : argument;
}

WorkError work_error(const copyhmm::AtomicFileError &e) {
    const char *what = e.step == copyhmm::AtomicFileError::Step::create
                           ? "cannot create output file '"
                           : "cannot write output file '";
    return WorkError(what + e.path + "': " + e.reason);
}

}  // namespace cli
