#include "distinct_paths.h"

#include <filesystem>
#include <system_error>

#include "errors.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// The path with every symbolic link and "." or ".." resolved, as far as it exists.
fs::path resolved(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : p;
}

// The same file: one resolved path, or one existing file under two names (a hard link).
bool same_file(const std::string &a, const std::string &b) {
    if (resolved(a) == resolved(b)) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

void check_outputs_apart(const std::vector<NamedFile> &inputs,
                         const std::vector<NamedFile> &outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile &out = outputs[i];
        for (const NamedFile &in : inputs)
            if (same_file(out.path, in.path))
                throw UsageError("the output '" + out.path + "' (" + out.option +
                                 ") is the input '" + in.path + "' (" + in.option +
                                 "); it would be replaced");
        for (std::size_t j = 0; j < i; ++j)
            if (same_file(out.path, outputs[j].path))
                throw UsageError("the outputs '" + outputs[j].path + "' (" + outputs[j].option +
                                 ") and '" + out.path + "' (" + out.option +
                                 ") are the same file");
    }
}

}  // namespace cli
