// The trace log: a text file appended to by every call, holding the inputs and every
// intermediate result of the fitting schedule. Matrix records are excerpts of at most 30 rows.
// When the file could not be opened every write is a no-op.
#ifndef COPYHMM_ENTRY_TRACE_LOG_H
#define COPYHMM_ENTRY_TRACE_LOG_H

#include <cstdio>

#include "copyhmm.h"

namespace chmm {

class TraceLog {
public:
    // Opens path for appending; on failure reports it on standard error and writes nothing.
    explicit TraceLog(const char *path);
    ~TraceLog();
    TraceLog(const TraceLog &) = delete;
    TraceLog &operator=(const TraceLog &) = delete;

    // One format string with at most one value, written as it stands.
    void text(const char *s);
    void value(const char *format, double v);
    void value(const char *format, int v);

    // Entries 0 to min(n, 30) - 1, each "%d ", then a newline.
    void count_excerpt(const int *v, int n);
    // Rows 0 to min(T, 30) - 1 of the logind (or numval) fields, then an empty line.
    void logind_excerpt(eln_value **m, int T, int S);
    void numval_excerpt(eln_value **m, int T, int S);
    // Matrices 0 to min(T - 1, 30) - 1, one line each, row by row, then an empty line.
    void transition_excerpt(double ***a, int T, int S);
    // Every entry of an S x S matrix on a line of its own, row 0 first.
    void listing(double **m, int S, const char *format);
    // An S x S matrix as S lines of S entries.
    void row_block(double **m, int S, const char *format);

private:
    std::FILE *file_;
};

}  // namespace chmm

#endif
