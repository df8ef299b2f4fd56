// The whole content of a file as bytes; empty when it cannot be read.
#ifndef COPYHMM_TESTS_READ_FILE_H
#define COPYHMM_TESTS_READ_FILE_H

#include <fstream>
#include <sstream>
#include <string>

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

#endif
