// Views of one flat block as rows, or as a stack of matrices, read with the subscripts of the
// row-pointer layouts (m[t][k], a[t][k][l]): code written for those layouts takes these too.
// Offsets are formed in 64 bits.
#ifndef COPYHMM_CORE_FLAT_ROWS_H
#define COPYHMM_CORE_FLAT_ROWS_H

#include <cstdint>

namespace copyhmm {

// Row i of cols elements starts at data + i cols.
template <typename V>
class FlatRows {
public:
    FlatRows(V *data, int cols) : data_(data), cols_(cols) {}
    V *operator[](int64_t i) const { return data_ + i * cols_; }

private:
    V *data_;
    int64_t cols_;
};

// Matrix t of rows x cols starts at data + t rows cols.
template <typename V>
class FlatMatrices {
public:
    FlatMatrices(V *data, int rows, int cols) : data_(data), rows_(rows), cols_(cols) {}
    FlatRows<V> operator[](int64_t t) const {
        return FlatRows<V>(data_ + t * rows_ * cols_, static_cast<int>(cols_));
    }

private:
    V *data_;
    int64_t rows_, cols_;
};

}  // namespace copyhmm

#endif
