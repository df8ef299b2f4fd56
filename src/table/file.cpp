// A window table from a file: its bytes read whole, then parsed as any table in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "core/parallel_for.h"
#include "table/messages.h"
#include "table/window_table.h"

namespace copyhmm {

namespace {

constexpr std::size_t kUnsizedStart = std::size_t(1) << 20;  // first buffer for a pipe, doubled
// A regular file of at least this many bytes is read in parts side by side, each part's pages
// then taken on its own thread.
constexpr std::size_t kPartBytes = std::size_t(1) << 22;

// Closes a file descriptor when the read ends, however it ends.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// Bytes read into memory that nothing set before (a buffer the read fills first).
class Bytes {
public:
    explicit Bytes(std::size_t n) : data_(new char[n]), capacity_(n) {}
    char *data() { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void set_size(std::size_t n) { size_ = n; }
    // Room for at least n bytes, the first size() kept.
    void grow(std::size_t n) {
        Bytes larger(n);
        std::copy(data_.get(), data_.get() + size_, larger.data_.get());
        larger.size_ = size_;
        *this = std::move(larger);
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_, size_ = 0;
};

// Reads fd to its end into b after its first b.size() bytes.
void read_to_end(int fd, const std::string &path, Bytes &b) {
    while (true) {
        if (b.size() == b.capacity()) b.grow(2 * b.capacity());
        const ssize_t got = ::read(fd, b.data() + b.size(), b.capacity() - b.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw table::cannot_read(path, errno);
        if (got == 0) return;
        b.set_size(b.size() + static_cast<std::size_t>(got));
    }
}

// Reads n bytes of fd from offset `at` into to, in parts on up to threads threads; false when
// the file turned out shorter.
bool read_parts(int fd, const std::string &path, off_t at, std::size_t n, char *to, int threads) {
    const int parts = static_cast<int>(std::min<std::size_t>(4 * static_cast<std::size_t>(threads),
                                                             n / kPartBytes));
    std::atomic<bool> short_file{false};
    parallel_for(parts, threads, [&](int k) {
        std::size_t from = n * static_cast<std::size_t>(k) / static_cast<std::size_t>(parts);
        const std::size_t last = n * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(parts);
        while (from < last) {
            const ssize_t got = ::pread(fd, to + from, last - from, at + static_cast<off_t>(from));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw table::cannot_read(path, errno);
            if (got == 0) {
                short_file = true;
                return;
            }
            from += static_cast<std::size_t>(got);
        }
    });
    return !short_file;
}

// Every byte left in fd, named `path` in errors; a pipe or other unsized file is read to its
// end too. A large regular file is read in parts on up to threads threads.
Bytes descriptor_bytes(int fd, const std::string &path, int threads) {
    // A regular file's size and one byte more, so that the read that finds its end needs no room.
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const off_t at = sized ? ::lseek(fd, 0, SEEK_CUR) : -1;
    const std::size_t left =
        at >= 0 && at < info.st_size ? static_cast<std::size_t>(info.st_size - at) : 0;
    Bytes bytes(!sized ? kUnsizedStart : (at >= 0 ? left : static_cast<std::size_t>(info.st_size)) + 1);
    if (threads > 1 && left >= 2 * kPartBytes &&
        read_parts(fd, path, at, left, bytes.data(), threads) &&
        ::lseek(fd, at + static_cast<off_t>(left), SEEK_SET) >= 0)
        bytes.set_size(left);  // and whatever the file has gained since, read below
    else if (at >= 0 && ::lseek(fd, at, SEEK_SET) < 0)
        throw table::cannot_read(path, errno);
    read_to_end(fd, path, bytes);
    return bytes;
}

Bytes file_bytes(const std::string &path, int threads) {
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throw table::cannot_open(path, errno);
    return descriptor_bytes(file.fd, path, threads);
}

}  // namespace

WindowTable read_window_table(const std::string &path, int threads) {
    Bytes bytes = file_bytes(path, threads);
    return parse_window_table(bytes.data(), bytes.size(), path, threads);
}

WindowTable read_window_table_from(int fd, const std::string &name, int threads) {
    Bytes bytes = descriptor_bytes(fd, name, threads);
    return parse_window_table(bytes.data(), bytes.size(), name, threads);
}

}  // namespace copyhmm
