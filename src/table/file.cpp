// A window table from a file: its bytes read whole, then parsed as any table in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "table/messages.h"
#include "table/window_table.h"

namespace copyhmm {

namespace {

constexpr std::size_t kUnsizedStart = std::size_t(1) << 20;  // first buffer for a pipe, doubled

// Closes a file descriptor when the read ends, however it ends.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// Every byte left in fd, named `path` in errors; a pipe or other unsized file is read to its
// end too.
std::string descriptor_bytes(int fd, const std::string &path) {
    // A regular file's size and one byte more, so that the read that finds its end needs no room.
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string bytes(sized ? static_cast<std::size_t>(info.st_size) + 1 : kUnsizedStart, '\0');
    std::size_t used = 0;
    while (true) {
        if (used == bytes.size()) bytes.resize(2 * bytes.size());
        const ssize_t got = ::read(fd, &bytes[used], bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw table::cannot_read(path, errno);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

std::string file_bytes(const std::string &path) {
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throw table::cannot_open(path, errno);
    return descriptor_bytes(file.fd, path);
}

}  // namespace

WindowTable read_window_table(const std::string &path, int threads) {
    const std::string bytes = file_bytes(path);
    return parse_window_table(bytes.data(), bytes.size(), path, threads);
}

WindowTable read_window_table_from(int fd, const std::string &name, int threads) {
    const std::string bytes = descriptor_bytes(fd, name);
    return parse_window_table(bytes.data(), bytes.size(), name, threads);
}

}  // namespace copyhmm
