// Small helpers shared by the C++ tests: bit-exact comparison of doubles and eln_value records,
// and owners for the library's matrices and three-index arrays.
#ifndef COPYHMM_TESTS_TEST_SUPPORT_H
#define COPYHMM_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "copyhmm.h"

namespace copyhmm_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Zero in log space: logind 1 marks it, and is_log_zero also requires the 0.1 beside it, bit for
// bit.
constexpr eln_value kLogZero{0.1, 1};
// The logarithm of one is 0.0, with the zero mark clear.
constexpr eln_value kLogOne{0.0, 0};

// The search tolerance of every golden-section search, as a distance from the minimiser.
constexpr double kSearchResolution = 0.001 / 0.61803;

// Copying the bytes is the defined way to see them; reading a double through an integer pointer is
// undefined behaviour.
inline uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Same bits; any NaN matches any NaN.
inline ::testing::AssertionResult same_double(double got, double want) {
    // Comparing bits tells 0.0 from -0.0, which == would call equal. NaN needs its own clause
    // because its bits can vary.
    if ((std::isnan(got) && std::isnan(want)) || bits_of(got) == bits_of(want))
        return ::testing::AssertionSuccess();
    // Hex floats show every bit, so two values that differ only in the last place still print
    // differently.
    return ::testing::AssertionFailure() << std::hexfloat << got << " (" << std::defaultfloat
                                         << got << ") is not " << std::hexfloat << want << " ("
                                         << std::defaultfloat << want << ")";
}

// Both fields must match, so two zeros in log space with different numval are reported as
// different.
inline ::testing::AssertionResult same_eln(eln_value got, eln_value want) {
    if (got.logind == want.logind && same_double(got.numval, want.numval))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "{" << std::hexfloat << got.numval << ", " << got.logind << "} is not {"
           << want.numval << ", " << want.logind << "}" << std::defaultfloat;
}

inline bool is_log_zero(eln_value e) { return e.logind == 1 && bits_of(e.numval) == bits_of(0.1); }

// Owners that release with the library's own releasers.
struct Matrix {
    double **m;
    // The constructor allocates and the destructor frees. Copying is deleted because two owners
    // would free the same pointer twice.
    Matrix(int rows, int cols) : m(dmatrix(rows, cols)) {}
    ~Matrix() { free_dmatrix(m); }
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
    // A const owner still hands out writable rows; const covers the pointer, not the elements.
    double *operator[](int i) const { return m[i]; }
};

struct ElnMatrix {
    eln_value **m;
    ElnMatrix(int rows, int cols) : m(dstrmatrix(rows, cols)) {}
    ~ElnMatrix() { free_dstrmatrix(m); }
    ElnMatrix(const ElnMatrix &) = delete;
    ElnMatrix &operator=(const ElnMatrix &) = delete;
    eln_value *operator[](int i) const { return m[i]; }
};

struct Array3 {
    double ***a;
    Array3(int rows, int cols, int count) : a(darray(rows, cols, count)) {}
    ~Array3() { free_darray(a); }
    Array3(const Array3 &) = delete;
    Array3 &operator=(const Array3 &) = delete;
    // Gives the two-index slice at t, so x[t][i][j] reaches one element.
    double **operator[](int t) const { return a[t]; }
};

struct ElnArray3 {
    eln_value ***a;
    ElnArray3(int rows, int cols, int count) : a(dstrarray(rows, cols, count)) {}
    ~ElnArray3() { free_dstrarray(a); }
    ElnArray3(const ElnArray3 &) = delete;
    ElnArray3 &operator=(const ElnArray3 &) = delete;
    eln_value **operator[](int t) const { return a[t]; }
};

}  // namespace copyhmm_test

#endif
