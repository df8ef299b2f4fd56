// Pieces formatted on threads reach the file in their order, whatever the threads and whether
// a run's pool serves them; a piece that fails to format ends the writing with its error.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/thread_pool.h"
#include "output/ordered_pieces.h"

namespace {

// The file's bytes after writing n pieces, piece k being "k:" and k % 7 + 1 letters.
std::string written(std::size_t n, int threads, int fail_at = -1) {
    std::FILE *f = std::tmpfile();
    copyhmm::write_pieces_in_order(f, n, threads, [fail_at](copyhmm::TextBuffer &b, std::size_t k) {
        if (static_cast<int>(k) == fail_at) throw std::runtime_error("piece failed");
        b.text(std::to_string(k)).character(':').text(std::string(k % 7 + 1, 'a' + k % 26));
    });
    std::rewind(f);
    std::string bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fclose(f);
    return bytes;
}

std::string expected(std::size_t n) {
    std::string bytes;
    for (std::size_t k = 0; k < n; ++k)
        bytes += std::to_string(k) + ':' + std::string(k % 7 + 1, 'a' + k % 26);
    return bytes;
}

TEST(OrderedPieces, WritesPiecesInOrderOnAnyThreads) {
    struct Case {
        std::size_t n;
        int threads, pool;
    };
    const Case cases[] = {{0, 4, 0}, {1, 4, 4}, {2, 2, 0}, {5, 8, 3},
                          {300, 4, 0}, {300, 4, 4}, {300, 3, 2}, {300, 1, 4}};
    for (const Case &c : cases) {
        std::unique_ptr<copyhmm::ThreadPool> pool(c.pool > 0 ? new copyhmm::ThreadPool(c.pool) : nullptr);
        EXPECT_EQ(written(c.n, c.threads), expected(c.n)) << c.n << " pieces, " << c.threads << " threads";
    }
}

TEST(OrderedPieces, CarriesAFailedPieceToTheCaller) {
    for (int pool_threads : {0, 4})
        for (int fail_at : {0, 1, 150, 299}) {
            std::unique_ptr<copyhmm::ThreadPool> pool(
                pool_threads > 0 ? new copyhmm::ThreadPool(pool_threads) : nullptr);
            EXPECT_THROW(written(300, 4, fail_at), std::runtime_error) << fail_at;
        }
}

}  // namespace
