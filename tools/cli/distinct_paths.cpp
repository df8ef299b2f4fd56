/*
 * Refuses file arguments that name the same file where that would do harm, reporting it as a
 * UsageError so that the program exits with the usage status, and lists the index paths that go
 * with a BAM path.
 */
#include "distinct_paths.h"

#include <sys/stat.h>

#include "errors.h"

namespace cli {

void check_outputs_apart(const std::vector<NamedFile> &inputs,
                         const std::vector<NamedFile> &outputs) {
    try {
        copyhmm::refuse_clashing_outputs(inputs, outputs);
    } catch (const copyhmm::PathClash &e) {
        throw UsageError(e.what());
    }
}

void check_streams_once(const std::vector<NamedFile> &inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        struct stat st;
        // Regular files may be named twice, since each opening reads from the start. A path that
        // stat cannot examine is passed over here.
        if (::stat(inputs[i].path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        for (std::size_t j = i + 1; j < inputs.size(); ++j)
            if (copyhmm::same_file(inputs[i].path, inputs[j].path))
                throw UsageError("'" + inputs[i].path + "' (" + inputs[i].argument + ") and '" +
                                 inputs[j].path + "' (" + inputs[j].argument +
                                 ") are one stream, which can be read only once");
    }
}

std::vector<NamedFile> index_files(const NamedFile &bam) {
    const std::string argument = bam.argument + "'s index";
    std::vector<NamedFile> out = {{argument, bam.path + ".bai"}, {argument, bam.path + ".csi"}};
    const std::string suffix = ".bam";
    // The comparison is strict, so a path that is only ".bam" gets two candidates. For "a/x.bam"
    // the list is "a/x.bam.bai", "a/x.bam.csi" and "a/x.bai".
    if (bam.path.size() > suffix.size() &&
        bam.path.compare(bam.path.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back({argument, bam.path.substr(0, bam.path.size() - suffix.size()) + ".bai"});
    return out;
}

}  // namespace cli
