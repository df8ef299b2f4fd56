// A file made of pieces that are formatted on threads (output/writing_threads.h) and written in
// their order. A batch of a few pieces per thread is formatted at once, then written, so that
// the memory in use is that of one batch, whatever the size of the file; with one thread,
// piece after piece on the caller's. The bytes do not depend on the number of threads.
#ifndef COPYHMM_OUTPUT_ORDERED_PIECES_H
#define COPYHMM_OUTPUT_ORDERED_PIECES_H

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/parallel_for.h"
#include "output/text_buffer.h"
#include "output/writing_threads.h"

namespace copyhmm {

constexpr int kPiecesPerThread = 2;

// fill(buffer, k) appends piece k (0 .. n - 1) to an empty buffer; it may run on any thread.
template <class Fill>
void write_pieces_in_order(std::FILE *out, std::size_t n, int requested_threads, Fill fill) {
    const int threads = writing_threads(requested_threads);
    const std::size_t batch =
        threads > 1 ? static_cast<std::size_t>(kPiecesPerThread) * static_cast<std::size_t>(threads)
                    : 1;
    std::vector<TextBuffer> buffers(std::min(batch, std::max<std::size_t>(n, 1)));
    for (std::size_t first = 0; first < n; first += batch) {
        const int count = static_cast<int>(std::min(batch, n - first));
        parallel_for(count, threads, [&](int i) { fill(buffers[i], first + i); });
        for (int i = 0; i < count; ++i) buffers[i].flush_to(out);
    }
}

}  // namespace copyhmm

#endif
