#include "table/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "table/messages.h"

namespace copyhmm::table {

namespace {

constexpr std::size_t kFirstOutput = std::size_t(1) << 16;  // then 4 n, doubled when full
constexpr int kGzipWindowBits = 16 + MAX_WBITS;             // gzip wrapper, largest window

// Owns a zlib inflate stream for the length of one gunzip.
class Inflater {
public:
    Inflater() {
        if (inflateInit2(&z_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    z_stream &stream() { return z_; }

private:
    z_stream z_{};
};

}  // namespace

bool is_gzip(const char *bytes, std::size_t n) {
    return n >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string gunzip(const char *bytes, std::size_t n, const std::string &source) {
    Inflater inflater;
    z_stream &z = inflater.stream();
    std::string out(std::max(kFirstOutput, 4 * n), '\0');
    std::size_t read = 0, written = 0;
    while (true) {
        if (written == out.size()) out.resize(2 * out.size());
        // zlib counts in unsigned int: feed and fill at most UINT_MAX bytes at a time.
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes + read));
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(n - read, UINT_MAX));
        z.next_out = reinterpret_cast<Bytef *>(&out[written]);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - written, UINT_MAX));
        const uInt in_before = z.avail_in, out_before = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        read += in_before - z.avail_in;
        written += out_before - z.avail_out;
        if (rc == Z_STREAM_END) {
            // Zero bytes after the last member pad it to a block, as gzip itself accepts.
            if (std::all_of(bytes + read, bytes + n, [](char b) { return b == 0; })) break;
            if (inflateReset(&z) != Z_OK) throw gzip_damaged(source, z.msg);  // another member
        } else if (rc == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw gzip_damaged(source, z.msg);
        } else if (z.avail_out != 0 && read == n) {
            throw gzip_truncated(source);  // room left to write, but no input left to read
        }
    }
    out.resize(written);
    return out;
}

}  // namespace copyhmm::table
