/*
 * Finds outputs that would land on an input or on another output. refuse_clashing_outputs compares
 * each output through same_file with the inputs, then with the outputs before it, and throws at
 * the first clash.
 */
#include "output/distinct_paths.h"

#include <filesystem>
#include <system_error>

namespace copyhmm {

namespace {

namespace fs = std::filesystem;

// The path with every symbolic link and "." or ".." resolved, as far as it exists.
fs::path resolved(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // When resolving fails, the path is only tidied as text, with its symbolic links left in
    // place.
    return ec ? fs::absolute(path, ec).lexically_normal() : p;
}

}  // namespace

bool same_file(const std::string &a, const std::string &b) {
    if (resolved(a) == resolved(b)) return true;
    std::error_code ec;
    // equivalent reports an error for files that do not exist; that counts as different, leaving
    // the comparison of paths above to decide.
    return fs::equivalent(a, b, ec) && !ec;
}

void refuse_clashing_outputs(const std::vector<NamedFile> &inputs,
                         const std::vector<NamedFile> &outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile &out = outputs[i];
        for (const NamedFile &in : inputs)
            if (same_file(out.path, in.path))
                throw PathClash("the output '" + out.path + "' (" + out.argument +
                                ") is the input '" + in.path + "' (" + in.argument +
                                "); it would be replaced");
        // Stopping before i compares each pair once and no output with itself.
        for (std::size_t j = 0; j < i; ++j)
            if (same_file(out.path, outputs[j].path))
                throw PathClash("the outputs '" + outputs[j].path + "' (" +
                                outputs[j].argument + ") and '" + out.path + "' (" +
                                out.argument + ") are the same file");
    }
}

}  // namespace copyhmm
