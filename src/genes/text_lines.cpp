/*
 * Loads a whole file into memory, unpacks it if its bytes are gzip, and splits it into lines and
 * fields. Failures surface as GeneError, so the gene readers have a single error type to deal
 * with.
 */
#include "genes/text_lines.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "genes/gene_calls.h"
#include "table/gzip.h"
#include "table/numbers.h"
#include "table/window_table.h"

namespace copyhmm::genes {

namespace {

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw GeneError("cannot open '" + path + "': " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal and does not set bad(); only a failed read does.
    if (in.bad()) throw GeneError("cannot read '" + path + "'");
    if (!table::is_gzip(bytes.data(), bytes.size())) return bytes;
    try {
        return table::gunzip(bytes.data(), bytes.size(), path);
    } catch (const TableError &e) {
        // Rethrown as GeneError with the same text, so that callers do not have to know
        // TableError.
        throw GeneError(e.what());
    }
}

}  // namespace

std::vector<std::string> file_lines(const std::string &path) {
    const std::string text = file_text(path);
    std::size_t at = text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
    std::vector<std::string> lines;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line may lack a line end. If it has one, `at` reaches the text's size and no
        // extra empty line is added: "a\nb" and "a\nb\n" both give two lines.
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        // The bound keeps an empty line from looking at the character before it.
        if (stop > at && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(at, stop - at));
        at = end + 1;
    }
    return lines;
}

// Empty fields are kept, so n tabs give n + 1 fields: "a\t\tb" gives three, and an empty line
// gives one empty field.
std::vector<std::string> tab_fields(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

std::int64_t coordinate_field(const std::string &text, const std::string &where,
                              const char *column) {
    const auto v = table::whole_number(text, kGeneCoordinateMost);
    if (!v)
        throw GeneError(where + ", column '" + column + "': '" + text +
                        "' is not a whole number from 0 to 2^53");
    return *v;
}

}  // namespace copyhmm::genes
