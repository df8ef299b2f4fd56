#include "distinct_paths.h"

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

std::vector<NamedFile> index_files(const NamedFile &bam) {
    const std::string argument = bam.argument + "'s index";
    std::vector<NamedFile> out = {{argument, bam.path + ".bai"}, {argument, bam.path + ".csi"}};
    const std::string suffix = ".bam";
    if (bam.path.size() > suffix.size() &&
        bam.path.compare(bam.path.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back({argument, bam.path.substr(0, bam.path.size() - suffix.size()) + ".bai"});
    return out;
}

}  // namespace cli
