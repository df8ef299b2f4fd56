// gzip-compressed tables, recognised by their first bytes.
#ifndef COPYHMM_TABLE_GZIP_H
#define COPYHMM_TABLE_GZIP_H

#include <cstddef>
#include <string>

namespace copyhmm::table {

// Whether bytes[0 .. n-1] begin as a gzip stream does.
bool is_gzip(const char *bytes, std::size_t n);

// The bytes that the gzip stream bytes[0 .. n-1] holds; several members one after another (as
// bgzip writes them) are read as one; zero bytes after the last are padding. A damaged or truncated stream is refused, naming `source`.
std::string gunzip(const char *bytes, std::size_t n, const std::string &source);

}  // namespace copyhmm::table

#endif
