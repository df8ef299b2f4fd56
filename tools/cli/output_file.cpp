#include "output_file.h"

#include "interrupts.h"

namespace cli {

OutputFile::OutputFile(std::string path) try : file_(std::move(path), &interrupt_cleanup()) {
} catch (const copyhmm::AtomicFileError &e) {
    throw work_error(e);
}

void OutputFile::commit() {
    try {
        file_.commit();
    } catch (const copyhmm::AtomicFileError &e) {
        throw work_error(e);
    }
}

WorkError work_error(const copyhmm::AtomicFileError &e) {
    const char *what = e.step == copyhmm::AtomicFileError::Step::create
                           ? "cannot create output file '"
                           : "cannot write output file '";
    return WorkError(what + e.path + "': " + e.reason);
}

}  // namespace cli
