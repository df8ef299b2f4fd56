#include "entry/trace_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/console.h"

namespace chmm {

namespace {
constexpr int kExcerptRows = 30;
}

TraceLog::TraceLog(const char *path) : file_(std::fopen(path, "a")) {
    if (file_ == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "CNV_HMM_func_1: cannot open trace log '%s': %s; continuing without it\n",
                      path, std::strerror(errno));
        console_error(text);
    }
}

TraceLog::~TraceLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void TraceLog::text(const char *s) {
    if (file_ != nullptr) std::fputs(s, file_);
}

void TraceLog::value(const char *format, double v) {
    if (file_ != nullptr) std::fprintf(file_, format, v);
}

void TraceLog::value(const char *format, int v) {
    if (file_ != nullptr) std::fprintf(file_, format, v);
}

void TraceLog::count_excerpt(const int *v, int n) {
    if (file_ == nullptr) return;
    const int rows = std::min(n, kExcerptRows);
    for (int i = 0; i < rows; ++i) std::fprintf(file_, "%d ", v[i]);
    std::fputs("\n", file_);
}

void TraceLog::logind_excerpt(eln_value **m, int T, int S) {
    if (file_ == nullptr) return;
    const int rows = std::min(T, kExcerptRows);
    for (int t = 0; t < rows; ++t) {
        for (int k = 0; k < S; ++k) std::fprintf(file_, "%d ", m[t][k].logind);
        std::fputs("\n", file_);
    }
    std::fputs("\n", file_);
}

void TraceLog::numval_excerpt(eln_value **m, int T, int S) {
    if (file_ == nullptr) return;
    const int rows = std::min(T, kExcerptRows);
    for (int t = 0; t < rows; ++t) {
        for (int k = 0; k < S; ++k) std::fprintf(file_, "%f ", m[t][k].numval);
        std::fputs("\n", file_);
    }
    std::fputs("\n", file_);
}

void TraceLog::transition_excerpt(double ***a, int T, int S) {
    if (file_ == nullptr) return;
    const int rows = std::min(T - 1, kExcerptRows);
    for (int t = 0; t < rows; ++t) {
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) std::fprintf(file_, "%f ", a[t][j][k]);
        std::fputs("\n", file_);
    }
    std::fputs("\n", file_);
}

void TraceLog::listing(double **m, int S, const char *format) {
    if (file_ == nullptr) return;
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) std::fprintf(file_, format, m[j][k]);
}

void TraceLog::row_block(double **m, int S, const char *format) {
    if (file_ == nullptr) return;
    for (int j = 0; j < S; ++j) {
        for (int k = 0; k < S; ++k) std::fprintf(file_, format, m[j][k]);
        std::fputs("\n", file_);
    }
}

}  // namespace chmm
