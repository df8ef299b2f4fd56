/*
 * Reads a text file line by line and cuts lines into tab-separated views. One buffer, enlarged by
 * getline as needed and freed by the destructor, serves every line, and next() copies the line out
 * of it.
 */
#include "text_lines.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errors.h"

namespace cli {

LineReader::LineReader(const std::string &path, std::string what)
    : path_(path), what_(std::move(what)), file_(std::fopen(path.c_str(), "r")) {
    // A throw here skips the destructor, so fclose never sees the null file.
    if (file_ == nullptr)
        throw WorkError("cannot open " + what_ + " '" + path_ + "': " + std::strerror(errno));
}

LineReader::~LineReader() {
    std::free(buffer_);
    std::fclose(file_);
}

bool LineReader::next(std::string &line) {
    errno = 0;
    const ssize_t n = ::getline(&buffer_, &capacity_, file_);
    if (n < 0) {
        // getline returns -1 at the end of the file too; the stream's error flag marks a failed
        // read.
        if (std::ferror(file_))
            throw WorkError("cannot read " + what_ + " '" + path_ + "': " + std::strerror(errno));
        return false;
    }
    ++line_number_;
    std::size_t len = static_cast<std::size_t>(n);
    if (std::memchr(buffer_, '\0', len) != nullptr)
        throw WorkError(at_line("holds a NUL byte; this is not a text file"));
    // LF goes first, then CR, so "a\r\n" becomes "a"; a last line without LF stays whole.
    if (len > 0 && buffer_[len - 1] == '\n') --len;
    if (len > 0 && buffer_[len - 1] == '\r') --len;
    line.assign(buffer_, len);
    return true;
}

std::string LineReader::at_line(const std::string &problem) const {
    return what_ + " '" + path_ + "', line " + std::to_string(line_number_) + ": " + problem;
}

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        // Empty fields are kept: "a\t\tb" gives "a", "", "b", and an empty line gives one empty
        // field.
        fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos) return fields;
        from = tab + 1;
    }
}

}  // namespace cli
