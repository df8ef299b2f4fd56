// A file made of pieces that are formatted on threads (output/writing_threads.h) and written in
// their order. Every thread formats pieces in turn, each into one of a few buffers per thread,
// which a piece takes once the piece that held the buffer before is written, so that the memory
// in use does not grow with the size of the file. The thread that formats the piece next to be
// written, finding no other thread writing, writes it and every piece after it that is ready;
// so no thread waits on the writing, and the writing waits only on the formatting. With one
// thread, piece after piece on the caller's. The bytes do not depend on the number of threads.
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
    std::vector<bool> formed(held, false);  // whether the buffer holds a piece not yet written
    std::atomic<std::size_t> next{0};       // the next piece nobody has taken
    std::size_t written = 0;                // pieces written, or being written
    bool writing = false;                   // a thread writes pieces
    bool failed = false;
    std::mutex m;
    std::condition_variable changed;
    // Ends the writing of every thread when one fails, then carries the failure on.
    const auto failing = [&] {
        {
            const std::lock_guard<std::mutex> lock(m);
            failed = true;
        }
        changed.notify_all();
        throw;
    };
    const auto work = [&](int) {
        for (std::size_t k; (k = next++) < n;) {
            {
                std::unique_lock<std::mutex> lock(m);
                changed.wait(lock, [&] { return failed || k < written + held; });
                if (failed) return;
            }
            try {
                fill(buffers[k % held], k);
            } catch (...) {
                failing();
            }
            std::unique_lock<std::mutex> lock(m);
            formed[k % held] = true;
            if (writing) continue;
            writing = true;
            // The pieces ready from the next one to write on, each written outside the lock.
            for (std::size_t w; !failed && formed[(w = written) % held];) {
                lock.unlock();
                try {
                    buffers[w % held].flush_to(out);
                } catch (...) {
                    failing();
                }
                lock.lock();
                formed[w % held] = false;
                written = w + 1;
                changed.notify_all();
            }
            writing = false;
        }
    };
    parallel_for(threads, threads, work);
}

}  // namespace copyhmm

#endif
