// Line-by-line reading of the program's text inputs (window tables, BED regions), keeping the
// line number for error messages, and splitting of a line into its tab-separated fields.
#ifndef COPYHMM_CLI_TEXT_LINES_H
#define COPYHMM_CLI_TEXT_LINES_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class LineReader {
public:
    // what names the file in messages ("window table", "regions file"); WorkError if the file
    // cannot be opened.
    LineReader(const std::string &path, std::string what);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line without its line end (LF or CRLF); false at the end of the file. Throws
    // WorkError when reading fails or the line holds a NUL byte (not a text file).
    bool next(std::string &line);
    long line_number() const { return line_number_; }
    // "<what> '<path>', line <n>: <problem>", for errors found in the current line.
    std::string at_line(const std::string &problem) const;

private:
    std::string path_, what_;
    std::FILE *file_ = nullptr;
    char *buffer_ = nullptr;
    std::size_t capacity_ = 0;
    long line_number_ = 0;
};

// The tab-separated fields of line; views into it.
std::vector<std::string_view> split_tabs(std::string_view line);

}  // namespace cli

#endif
