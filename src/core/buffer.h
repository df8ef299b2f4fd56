// An owned block of n elements from the library's checked allocator, released when it goes out
// of scope: scratch storage for the searches and the per-call tables. Contents start undefined;
// a negative count is served as 0.
#ifndef COPYHMM_CORE_BUFFER_H
#define COPYHMM_CORE_BUFFER_H

#include <cstdint>
#include <cstdlib>

#include "copyhmm.h"

namespace copyhmm {

template <typename T>
class Buffer {
public:
    explicit Buffer(int64_t n)
        : data_(static_cast<T *>(malloc_or_exit(n < 0 ? 0 : static_cast<uint64_t>(n) * sizeof(T),
                                                "core/buffer.h", __LINE__, "Buffer"))) {}
    ~Buffer() { std::free(data_); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    T *data() { return data_; }
    const T *data() const { return data_; }
    T &operator[](uint64_t i) { return data_[i]; }
    const T &operator[](uint64_t i) const { return data_[i]; }

private:
    T *data_;
};

}  // namespace copyhmm

#endif
