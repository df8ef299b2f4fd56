#include <cstdint>

#include "copyhmm.h"
#include "core/math_ops.h"

extern "C" {

double sum_vec(int n, double *v) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s = s + v[i];
    return s;
}

double a_multi_b(int n, double *a, double *b) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s = s + a[i] * b[i];
    return s;
}

// The running sum is held in c[i][j] itself, as callers may observe when c aliases a or b.
void a_multi_b_mat(int rows_a, int inner, int cols_b, double **a, double **b, double **c) {
    for (int i = 0; i < rows_a; ++i) {
        for (int j = 0; j < cols_b; ++j) {
            c[i][j] = 0.0;
            for (int k = 0; k < inner; ++k) c[i][j] = c[i][j] + a[i][k] * b[k][j];
        }
    }
}

double lgamma(double x) noexcept { return copyhmm::log_gamma(x); }

// The product wraps modulo 2^32 in unsigned arithmetic and is read back as signed.
int32_t factorial(int n) {
    uint32_t r = 1;
    while (n > 1) {
        r = r * static_cast<uint32_t>(n);
        n = n - 1;
    }
    return static_cast<int32_t>(r);
}

double factsum(int n) { return copyhmm::log_factorial(n); }

static constexpr double kMaxFloor = -32000.0;

double max_array(double *v, int n) {
    double m = kMaxFloor;
    for (int i = 0; i < n; ++i)
        if (v[i] > m) m = v[i];
    return m;
}

double max_2Darray(double **m, int rows, int cols) {
    double best = kMaxFloor;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (m[i][j] > best) best = m[i][j];
    return best;
}

int max_which(double *v, int n) {
    double best = kMaxFloor;
    int index = 0;
    for (int i = 0; i < n; ++i) {
        if (v[i] > best) {
            best = v[i];
            index = i;
        }
    }
    return index;
}

}
