#include "output/cohort_seg.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "output/formats.h"

namespace copyhmm {

namespace {

constexpr int kSegFields = 6;

std::runtime_error refusal(const std::string &path, std::size_t line, const std::string &what) {
    return std::runtime_error("seg file '" + path + "', line " + std::to_string(line) + ": " +
                              what);
}

// Copies the segment lines of input k to out. owner maps each ID seen so far to the input that
// holds it.
void copy_seg(const std::vector<std::string> &inputs, std::size_t k,
              std::map<std::string, std::size_t> &owner, std::FILE *out) {
    const std::string &path = inputs[k];
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open seg file '" + path + "': " + std::strerror(errno));
    std::string line;
    if (!std::getline(in, line)) throw refusal(path, 1, "the file is empty");
    if (line != kSegHeader)
        throw refusal(path, 1, "expected the header of a .seg file (ID chrom loc.start loc.end "
                               "num.mark seg.mean)");
    std::size_t n = 1;
    while (std::getline(in, line)) {
        ++n;
        int tabs = 0;
        for (char ch : line) tabs += ch == '\t';
        if (tabs != kSegFields - 1)
            throw refusal(path, n, "expected " + std::to_string(kSegFields) +
                                       " tab-separated fields");
        const std::string id = line.substr(0, line.find('\t'));
        if (id.empty()) throw refusal(path, n, "the ID is empty");
        const auto seen = owner.emplace(id, k);
        if (seen.first->second != k)
            throw refusal(path, n, "ID '" + id + "' is already in seg file '" +
                                       inputs[seen.first->second] + "'");
        std::fprintf(out, "%s\n", line.c_str());
    }
    if (in.bad()) throw std::runtime_error("cannot read seg file '" + path + "'");
}

}  // namespace

void merge_seg_files(const std::vector<std::string> &inputs, const std::string &path,
                     TemporaryFileWatcher *watcher) {
    if (inputs.empty()) throw std::runtime_error("no seg file to merge");
    AtomicFile out(path, watcher);
    std::fprintf(out.stream(), "%s\n", kSegHeader);
    std::map<std::string, std::size_t> owner;
    for (std::size_t k = 0; k < inputs.size(); ++k) copy_seg(inputs, k, owner, out.stream());
    out.commit();
}

}  // namespace copyhmm
