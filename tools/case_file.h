// Reads a case file: the inputs of one whole call of CNV_HMM_func_1.
//
// Whitespace separated, doubles as hex floats: "S T", "alpha beta c0 r", T sample counts,
// T control counts, T coordinates, S multipliers, S*S rates column by column, S weights.
#ifndef COPYHMM_TOOLS_CASE_FILE_H
#define COPYHMM_TOOLS_CASE_FILE_H

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "whole_call_inputs.h"

namespace case_file {

using Case = whole_call::Inputs;

inline bool read_int(std::FILE *f, int &v) { return std::fscanf(f, "%d", &v) == 1; }

inline bool read_double(std::FILE *f, double &v) {
    char word[128];
    if (std::fscanf(f, "%127s", word) != 1) return false;
    char *end = nullptr;
    v = std::strtod(word, &end);
    return end != word && *end == '\0';
}

template <typename T, typename Read>
bool read_n(std::FILE *f, std::vector<T> &v, std::size_t n, Read read) {
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!read(f, v[i])) return false;
    return true;
}

// Fills c from the file at path; false (with a message on standard error) when the file cannot
// be read or is not a valid case file.
inline bool read(const char *path, Case &c) {
    std::FILE *f = std::fopen(path, "r");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    const bool ok = read_int(f, c.S) && read_int(f, c.T) && c.S > 0 && c.T > 0 &&
                    read_double(f, c.alpha) && read_double(f, c.beta) && read_double(f, c.c0) &&
                    read_double(f, c.r) && read_n(f, c.sample, c.T, read_int) &&
                    read_n(f, c.control, c.T, read_int) && read_n(f, c.pos, c.T, read_double) &&
                    read_n(f, c.K, c.S, read_double) &&
                    read_n(f, c.p_mat, std::size_t(c.S) * c.S, read_double) &&
                    read_n(f, c.weights, c.S, read_double);
    std::fclose(f);
    if (!ok) std::fprintf(stderr, "%s: not a valid case file\n", path);
    return ok;
}

}  // namespace case_file

#endif
