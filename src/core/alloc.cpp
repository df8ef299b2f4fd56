// Vectors, row-pointer matrices and three-index arrays. Matrices and arrays end in a null slot,
// by which their releasers find the end. A negative count is served as 0.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "copyhmm.h"
#include "core/flat_alloc.h"
#include "core/out_of_memory.h"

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
    uint64_t i = 0;
    try {
        for (; i < n_rows; ++i) m[i] = flat_vector<T>(count_or_zero(cols), line_row, row_name);
    } catch (...) {  // a host that unwinds on exhausted memory gets the rows made so far back
        while (i > 0) std::free(m[--i]);
        std::free(m);
        throw;
    }
    m[n_rows] = nullptr;
    return m;
}

template <typename T>
void free_row_matrix(T **m) {
    for (uint64_t i = 0; m[i] != nullptr; ++i) std::free(m[i]);
    std::free(m);
}

// count matrices from make and a null slot; an unwinding failure gives back those made.
template <typename T>
T ***matrix_array(int rows, int cols, int count, int line, const char *name,
                  T **(*make)(int, int), void (*release)(T **)) {
    const uint64_t n = count_or_zero(count);
    T ***a = flat_vector<T **>(n + 1, line, name);
    uint64_t t = 0;
    try {
        for (; t < n; ++t) a[t] = make(rows, cols);
    } catch (...) {
        while (t > 0) release(a[--t]);
        std::free(a);
        throw;
    }
    a[n] = nullptr;
    return a;
}

template <typename T>
void free_matrix_array(T ***a, void (*release)(T **)) {
    for (uint64_t t = 0; a[t] != nullptr; ++t) release(a[t]);
    std::free(a);
}

}  // namespace

extern "C" {

void *malloc_or_exit(uint64_t size, const char *file, int line, const char *name) {
    // A zero-byte request is valid: ask for one byte so that no allocator may answer null.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) return block;
    char message[192];
    std::snprintf(message, sizeof message, "%s, line %d, %s():unable to allocate %" PRIu64 " bytes",
                  file, line, name, size);
    copyhmm::out_of_memory(message);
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
    return matrix_array<double>(rows, cols, count, __LINE__, "darray", dmatrix, free_dmatrix);
}
void free_darray(double ***a) { free_matrix_array(a, free_dmatrix); }

eln_value ***dstrarray(int rows, int cols, int count) {
    return matrix_array<eln_value>(rows, cols, count, __LINE__, "dstrarray", dstrmatrix,
                                   free_dstrmatrix);
}
void free_dstrarray(eln_value ***a) { free_matrix_array(a, free_dstrmatrix); }

}

namespace copyhmm {

double *flat_dvector(uint64_t n) { return flat_vector<double>(n, __LINE__, "dvector"); }
eln_value *flat_dstrvector(uint64_t n) { return flat_vector<eln_value>(n, __LINE__, "dstrvector"); }

}  // namespace copyhmm
