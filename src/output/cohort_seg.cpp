#include "output/cohort_seg.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/formats.h"

namespace copyhmm {

namespace {

constexpr int kSegFields = 6;

std::runtime_error refusal(const std::string &path, std::size_t line, const std::string &what) {
    return std::runtime_error("seg file '" + path + "', line " + std::to_string(line) + ": " +
                              what);
}

// A line read with its end: a Windows line end (CR LF) read as a Unix one.
bool next_line(std::istream &in, std::string &line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::vector<std::string> fields_of(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Empty fields are kept, also at the end: "a", tab, tab, "b" gives three fields. An empty line
    // gives one empty field, so copy_seg refuses it by its field count.
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    return fields;
}

bool whole_number(const std::string &text) {
    // Eighteen digits always fit a 64-bit integer. A sign, a space or a decimal point is refused.
    return !text.empty() && text.size() <= 18 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// seg.mean: a finite number, or NA where a segment has none.
bool seg_mean(const std::string &text) {
    if (text == "NA") return true;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod must have used the whole text, so "0.5x" is refused. It also reads "inf" and "nan"
    // and turns "1e999" into infinity, which isfinite rules out. An empty text would pass the end
    // test and needs its own.
    return !text.empty() && *end == '\0' && std::isfinite(v);
}

// The fields after the ID: whole coordinates and marker count, a seg.mean.
void check_fields(const std::vector<std::string> &f, const std::string &path, std::size_t n) {
    const char *names[] = {"loc.start", "loc.end", "num.mark"};
    // f must already have its six fields, which copy_seg makes sure of, since the indices are not
    // tested here. names[i] belongs to f[2 + i].
    for (int i = 0; i < 3; ++i)
        if (!whole_number(f[2 + i]))
            throw refusal(path, n, std::string(names[i]) + " '" + f[2 + i] +
                                       "' is not a whole number");
    if (!seg_mean(f[5]))
        throw refusal(path, n, "seg.mean '" + f[5] + "' is not a finite number (NA for none)");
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
    if (!next_line(in, line)) throw refusal(path, 1, "the file is empty");
    if (line != kSegHeader)
        throw refusal(path, 1, "expected the header of a .seg file (ID chrom loc.start loc.end "
                               "num.mark seg.mean)");
    std::size_t n = 1;
    while (next_line(in, line)) {
        ++n;
        // A NUL would end the line for C strings downstream: a field silently cut short.
        if (line.find('\0') != std::string::npos)
            throw refusal(path, n, "the line holds a NUL byte");
        const std::vector<std::string> f = fields_of(line);
        if (f.size() != kSegFields)
            throw refusal(path, n, "expected " + std::to_string(kSegFields) +
                                       " tab-separated fields");
        const std::string &id = f[0];
        if (id.empty()) throw refusal(path, n, "the ID is empty");
        check_fields(f, path, n);
        const auto seen = owner.emplace(id, k);
        if (seen.first->second != k)
            throw refusal(path, n, "ID '" + id + "' is already in seg file '" +
                                       inputs[seen.first->second] + "'");
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), out);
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
