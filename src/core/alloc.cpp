// Vectors, row-pointer matrices and three-index arrays. Matrices and arrays end in a null slot,
// by which their releasers find the end. A negative count is served as 0.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "copyhmm.h"

namespace {

// Reported in the allocation-failure message; the compiler's __FILE__ may be an absolute path.
constexpr const char *kSourceFile = "core/alloc.cpp";

uint64_t count_or_zero(int n) { return n < 0 ? 0 : static_cast<uint64_t>(n); }

template <typename T>
T *flat_vector(uint64_t n, int line, const char *name) {
    return static_cast<T *>(malloc_or_exit(n * sizeof(T), kSourceFile, line, name));
}

template <typename T>
T **row_matrix(int rows, int cols, int line_rows, const char *rows_name, int line_row,
               const char *row_name) {
    const uint64_t n_rows = count_or_zero(rows);
    T **m = flat_vector<T *>(n_rows + 1, line_rows, rows_name);
    for (uint64_t i = 0; i < n_rows; ++i) m[i] = flat_vector<T>(count_or_zero(cols), line_row, row_name);
    m[n_rows] = nullptr;
    return m;
}

template <typename T>
void free_row_matrix(T **m) {
    for (uint64_t i = 0; m[i] != nullptr; ++i) std::free(m[i]);
    std::free(m);
}

}  // namespace

extern "C" {

void *malloc_or_exit(uint64_t size, const char *file, int line, const char *name) {
    // A zero-byte request is valid: ask for one byte so that no allocator may answer null.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) return block;
    std::fprintf(stderr, "%s, line %d, %s():unable to allocate %" PRIu64 " bytes, calling exit()\n",
                 file, line, name, size);
    std::exit(1);
}

double *dvector(int n) { return flat_vector<double>(count_or_zero(n), __LINE__, "dvector"); }
void free_dvector(double *v) { std::free(v); }

int32_t *dintvector(int n) { return flat_vector<int32_t>(count_or_zero(n), __LINE__, "dintvector"); }
void free_dintvector(int32_t *v) { std::free(v); }

eln_value *dstrvector(int n) { return flat_vector<eln_value>(count_or_zero(n), __LINE__, "dstrvector"); }
void free_dstrvector(eln_value *v) { std::free(v); }

double **dpvector(int n) { return flat_vector<double *>(count_or_zero(n), __LINE__, "dpvector"); }
void free_dpvector(double **v) { std::free(v[0]); }

eln_value **dpstrvector(int n) {
    return flat_vector<eln_value *>(count_or_zero(n), __LINE__, "dpstrvector");
}
void free_dpstrvector(eln_value **v) { std::free(v[0]); }

double **dmatrix(int rows, int cols) {
    return row_matrix<double>(rows, cols, __LINE__, "dpvector", __LINE__, "dvector");
}
void free_dmatrix(double **m) { free_row_matrix(m); }

eln_value **dstrmatrix(int rows, int cols) {
    return row_matrix<eln_value>(rows, cols, __LINE__, "dpstrvector", __LINE__, "dstrvector");
}
void free_dstrmatrix(eln_value **m) { free_row_matrix(m); }

double ***darray(int rows, int cols, int count) {
    const uint64_t n = count_or_zero(count);
    double ***a = flat_vector<double **>(n + 1, __LINE__, "darray");
    for (uint64_t t = 0; t < n; ++t) a[t] = dmatrix(rows, cols);
    a[n] = nullptr;
    return a;
}
void free_darray(double ***a) {
    for (uint64_t t = 0; a[t] != nullptr; ++t) free_dmatrix(a[t]);
    std::free(a);
}

eln_value ***dstrarray(int rows, int cols, int count) {
    const uint64_t n = count_or_zero(count);
    eln_value ***a = flat_vector<eln_value **>(n + 1, __LINE__, "dstrarray");
    for (uint64_t t = 0; t < n; ++t) a[t] = dstrmatrix(rows, cols);
    a[n] = nullptr;
    return a;
}
void free_dstrarray(eln_value ***a) {
    for (uint64_t t = 0; a[t] != nullptr; ++t) free_dstrmatrix(a[t]);
    std::free(a);
}

}
