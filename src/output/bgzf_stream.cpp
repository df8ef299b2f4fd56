#include "output/bgzf_stream.h"

#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/parallel_for.h"
#include "output/writing_threads.h"

namespace copyhmm {

namespace {

// The data of one block: what deflate turns into at most 64 KiB with the block's 26 bytes of
// header and trailer, even when nothing compresses (deflateBound of it is below that).
constexpr std::size_t kBlockData = 0xff00;
// The header stores the size minus one in 16 bits, so this is the largest block it can state.
constexpr std::size_t kBlockMost = 0x10000;
constexpr std::size_t kHeaderBytes = 18, kTrailerBytes = 8;

// A gzip member header with FEXTRA; its last two bytes receive the block's size minus one.
constexpr unsigned char kHeader[kHeaderBytes] = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff,
                                                  6,    0,    'B', 'C', 2, 0, 0, 0};
// The empty block that ends a BGZF file.
constexpr unsigned char kEndOfFile[28] = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff, 6, 0, 'B', 'C',
                                          2,    0,    0x1b, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Lowest byte first, as gzip stores numbers, whatever the machine's own order: 0x1234 in 2 bytes
// becomes 0x34, 0x12.
void put_le(unsigned char *at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Blocks gathered per thread before they are compressed together.
constexpr std::size_t kBlocksPerThread = 4;

// One block's compression: its own deflate state and output, so that blocks compress on
// separate threads.
class BlockCompressor {
public:
    BlockCompressor() : block_(kBlockMost) {
        std::memset(&z_, 0, sizeof z_);
        ready_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockCompressor() {
        if (ready_) deflateEnd(&z_);
    }
    BlockCompressor(const BlockCompressor &) = delete;
    BlockCompressor &operator=(const BlockCompressor &) = delete;
    bool ready() const { return ready_; }

    // Makes the block of data[0 .. n - 1] (n <= kBlockData); false if deflate failed.
    bool compress(const unsigned char *data, std::size_t n) {
        size_ = 0;
        unsigned char *b = block_.data();
        std::memcpy(b, kHeader, kHeaderBytes);
        if (deflateReset(&z_) != Z_OK) return false;
        z_.next_in = const_cast<unsigned char *>(data);
        z_.avail_in = static_cast<uInt>(n);
        z_.next_out = b + kHeaderBytes;
        z_.avail_out = static_cast<uInt>(kBlockMost - kHeaderBytes - kTrailerBytes);
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        size_ = kHeaderBytes + z_.total_out + kTrailerBytes;
        put_le(b + 16, static_cast<std::uint32_t>(size_ - 1), 2);
        unsigned char *trailer = b + kHeaderBytes + z_.total_out;
        put_le(trailer,
               static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(n))),
               4);
        put_le(trailer + 4, static_cast<std::uint32_t>(n), 4);
        return true;
    }
    const unsigned char *block() const { return block_.data(); }
    std::size_t size() const { return size_; }

private:
    std::vector<unsigned char> block_;
    std::size_t size_ = 0;
    z_stream z_;
    bool ready_ = false;
};

class BgzfWriter {
public:
    BgzfWriter(std::FILE *out, int threads)
        : out_(out),
          threads_(writing_threads(threads)),
          batch_(threads_ > 1 ? kBlocksPerThread * static_cast<std::size_t>(threads_) : 1) {
        pending_.reserve(batch_ * kBlockData);
        compressors_.emplace_back(std::make_unique<BlockCompressor>());
    }
    bool ready() const { return compressors_[0]->ready(); }

    // Returns false, errno set, once a block could not be written.
    bool write(const char *data, std::size_t n) {
        const std::size_t most = batch_ * kBlockData;
        while (n > 0) {
            const std::size_t take = std::min(n, most - pending_.size());
            pending_.insert(pending_.end(), data, data + take);
            data += take;
            n -= take;
            if (pending_.size() == most && !put_blocks()) return false;
        }
        return true;
    }

    bool close() {
        if (!pending_.empty() && !put_blocks()) return false;
        return put(kEndOfFile, sizeof kEndOfFile);
    }

private:
    bool put(const unsigned char *bytes, std::size_t n) {
        if (std::fwrite(bytes, 1, n, out_) == n) return true;
        // Callers report errno, so it must not stay zero after a short write.
        if (errno == 0) errno = EIO;
        return false;
    }

    // A compressor for each of the first n blocks; false if one cannot be made.
    bool make_compressors(std::size_t n) {
        while (compressors_.size() < n) {
            compressors_.emplace_back(std::make_unique<BlockCompressor>());
            if (!compressors_.back()->ready()) {
                compressors_.pop_back();
                return false;
            }
        }
        return true;
    }

    // Compresses the pending data, kBlockData bytes per block, and writes the blocks in order.
    bool put_blocks() {
        const std::size_t n = (pending_.size() + kBlockData - 1) / kBlockData;
        if (!make_compressors(n)) return failed();
        std::vector<char> compressed(n, 0);
        parallel_for(static_cast<int>(n), threads_, [&](int i) {
            const std::size_t from = static_cast<std::size_t>(i) * kBlockData;
            const std::size_t size = std::min(kBlockData, pending_.size() - from);
            compressed[i] = compressors_[i]->compress(pending_.data() + from, size);
        });
        pending_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (!compressed[i]) return failed();
            if (!put(compressors_[i]->block(), compressors_[i]->size())) return false;
        }
        return true;
    }

    static bool failed() {
        errno = EIO;
        return false;
    }

    std::FILE *out_;
    int threads_;
    std::size_t batch_;  // blocks compressed together
    std::vector<unsigned char> pending_;
    std::vector<std::unique_ptr<BlockCompressor>> compressors_;
};

#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
int write_bytes(void *cookie, const char *data, int n) {
    return static_cast<BgzfWriter *>(cookie)->write(data, static_cast<std::size_t>(n)) ? n : -1;
}
#else
ssize_t write_bytes(void *cookie, const char *data, std::size_t n) {
    return static_cast<BgzfWriter *>(cookie)->write(data, n) ? static_cast<ssize_t>(n) : -1;
}
#endif

int close_writer(void *cookie) {
    BgzfWriter *w = static_cast<BgzfWriter *>(cookie);
    const bool ok = w->close();
    // Freeing the writer may change errno, so the value from close is kept across it for the
    // caller of fclose.
    const int err = errno;
    delete w;
    errno = err;
    return ok ? 0 : -1;
}

}  // namespace

bool compressed_output_name(const std::string &path) {
    // A path that is nothing but ".gz" does not count as compressed.
    return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
}

std::FILE *open_bgzf_stream(std::FILE *out, int threads) {
    BgzfWriter *w = new BgzfWriter(out, threads);
    if (!w->ready()) {
        delete w;
        errno = ENOMEM;
        return nullptr;
    }
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    std::FILE *stream = ::funopen(w, nullptr, write_bytes, nullptr, close_writer);
#else
    cookie_io_functions_t io = {nullptr, write_bytes, nullptr, close_writer};
    std::FILE *stream = ::fopencookie(w, "w", io);
#endif
    if (stream == nullptr) {
        const int err = errno;
        delete w;
        errno = err;
    }
    return stream;
}

}  // namespace copyhmm
