// The lines of a small text file (plain or gzip-compressed) and their tab-separated fields.
#ifndef COPYHMM_GENES_TEXT_LINES_H
#define COPYHMM_GENES_TEXT_LINES_H

#include <cstdint>
#include <string>
#include <vector>

namespace copyhmm::genes {

// The file's lines without their line ends (LF or CR LF), a byte-order mark dropped. Throws
// GeneError naming the path when it cannot be read or its compression is damaged.
std::vector<std::string> file_lines(const std::string &path);

std::vector<std::string> tab_fields(const std::string &line);

// A whole number from 0 to 2^53, or refused: "WHERE, column 'NAME': 'TEXT' is not ...".
std::int64_t coordinate_field(const std::string &text, const std::string &where,
                              const char *column);

}  // namespace copyhmm::genes

#endif
