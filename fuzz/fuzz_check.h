// Checks of the harnesses: a broken property aborts, which the fuzzer reports as a crash with
// the input that caused it.
#ifndef COPYHMM_FUZZ_FUZZ_CHECK_H
#define COPYHMM_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);    \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace copyhmm_fuzz {

// Bit-for-bit equality, under which a NaN equals itself.
template <typename T>
bool same_bits(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace copyhmm_fuzz

#endif
