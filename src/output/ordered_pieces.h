// A file made of pieces that are formatted on threads (output/writing_threads.h) and written in
// their order. One thread writes the pieces in turn; the others format the pieces ahead of it,
// each into one of a few buffers per thread, which it takes again once the writer has written
// the piece it held, so that the memory in use does not grow with the size of the file. The
// writer formats a piece itself when no other thread has taken it yet, and so never waits for
// a piece that nobody formats. With one thread, piece after piece on the caller's. The bytes do
// not depend on the number of threads.
#ifndef COPYHMM_OUTPUT_ORDERED_PIECES_H
#define COPYHMM_OUTPUT_ORDERED_PIECES_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/parallel_for.h"
#include "output/text_buffer.h"
#include "output/writing_threads.h"

namespace copyhmm {

constexpr int kPiecesPerThread = 4;

// fill(buffer, k) appends piece k (0 .. n - 1) to an empty buffer; it may run on any thread.
template <class Fill>
void write_pieces_in_order(std::FILE *out, std::size_t n, int requested_threads, Fill fill) {
    const int threads = writing_threads(requested_threads);
    if (threads < 2 || n < 2) {
        TextBuffer b;
        for (std::size_t k = 0; k < n; ++k) {
            fill(b, k);
            b.flush_to(out);
        }
        return;
    }
    // Piece k is formatted into buffers[k % held] once piece k - held is written.
    const std::size_t held =
        std::min(n, static_cast<std::size_t>(kPiecesPerThread) * static_cast<std::size_t>(threads));
    std::vector<TextBuffer> buffers(held);
    std::vector<std::size_t> formed(held, 0);  // 1 + the piece each buffer holds, 0 for none
    std::atomic<std::size_t> next{0};          // the next piece nobody has taken
    std::size_t written = 0;
    bool failed = false;
    std::mutex m;
    std::condition_variable changed;
    const auto form = [&](std::size_t k) {
        try {
            fill(buffers[k % held], k);
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(m);
                failed = true;
            }
            changed.notify_all();
            throw;
        }
    };
    const auto write = [&] {
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t untaken = k;
            if (next.compare_exchange_strong(untaken, k + 1)) {
                form(k);
            } else {
                std::unique_lock<std::mutex> lock(m);
                changed.wait(lock, [&] { return failed || formed[k % held] == k + 1; });
                if (failed) return;
            }
            buffers[k % held].flush_to(out);
            {
                const std::lock_guard<std::mutex> lock(m);
                written = k + 1;
            }
            changed.notify_all();
        }
    };
    const auto format_ahead = [&] {
        for (std::size_t k; (k = next++) < n;) {
            {
                std::unique_lock<std::mutex> lock(m);
                changed.wait(lock, [&] { return failed || k < written + held; });
                if (failed) return;
            }
            form(k);
            {
                const std::lock_guard<std::mutex> lock(m);
                formed[k % held] = k + 1;
            }
            changed.notify_all();
        }
    };
    parallel_for(threads, threads, [&](int t) {
        if (t == 0)
            write();
        else
            format_ahead();
    });
}

}  // namespace copyhmm

#endif
