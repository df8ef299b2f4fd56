// A file made of pieces that are formatted on threads (output/writing_threads.h) and written in
// their order. A batch of a few pieces per thread is formatted at once, then written by a thread
// of its own while the next batch is formatted, so that the memory in use is that of two
// batches, whatever the size of the file; with one thread, piece after piece on the caller's.
// The bytes do not depend on the number of threads.
#ifndef COPYHMM_OUTPUT_ORDERED_PIECES_H
#define COPYHMM_OUTPUT_ORDERED_PIECES_H

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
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
    const std::size_t held = std::min(batch, std::max<std::size_t>(n, 1));
    std::vector<TextBuffer> buffers[2] = {std::vector<TextBuffer>(held),
                                          std::vector<TextBuffer>(threads > 1 ? held : 0)};
    // The writing of the last batch; joined before its buffers are formatted again, and however
    // the formatting ends.
    struct Writer {
        std::thread thread;
        void join() {
            if (thread.joinable()) thread.join();
        }
        ~Writer() { join(); }
    } writer;
    int side = 0;
    for (std::size_t first = 0; first < n; first += batch, side = threads > 1 ? 1 - side : 0) {
        const int count = static_cast<int>(std::min(batch, n - first));
        std::vector<TextBuffer> &formed = buffers[side];
        parallel_for(count, threads, [&](int i) { fill(formed[i], first + i); });
        writer.join();
        std::vector<TextBuffer> *const to_write = &formed;
        const auto write = [to_write, count, out] {
            for (int i = 0; i < count; ++i) (*to_write)[i].flush_to(out);
        };
        if (threads < 2) {
            write();
            continue;
        }
        try {
            writer.thread = std::thread(write);
        } catch (const std::system_error &) {
            write();
        }
    }
}

}  // namespace copyhmm

#endif
