#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/bgzf_stream.h"
#include "output/temporaries.h"

namespace copyhmm {

namespace {

// A name of this process is taken only by a file it left behind; the next number is tried.
constexpr int kLastAttempt = 100;
// More links in a chain than this are taken for a loop, as the system does (ELOOP).
constexpr int kMostLinks = 40;

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names, else -1.
// Writes go to a copy of it, which shares its offset and flags: appended after what is there
// when the shell opened it with >>, never reopened from the start nor replaced.
int named_descriptor(const std::string &path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string p = prefix;
        if (path.compare(0, p.size(), p) != 0 || path.size() == p.size()) continue;
        int fd = 0;
        for (std::size_t i = p.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9' || fd > 100000) return -1;
            fd = 10 * fd + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

// The file path finally names: each symbolic link replaced by its target (relative to the
// link's folder), so that the target is replaced and the link kept. A loop or an unreadable
// link leaves the last name reached; opening it then reports the problem.
std::string link_target(std::string path) {
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return path;
        text.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = text[0] == '/' || slash == std::string::npos ? text : path.substr(0, slash + 1) + text;
    }
    return path;
}

}  // namespace

AtomicFileError::AtomicFileError(Step step, const std::string &path, const std::string &reason)
    : std::runtime_error("cannot write '" + path + "': " + reason),
      step(step),
      path(path),
      reason(reason) {}

AtomicFile::AtomicFile(std::string path, TemporaryFileWatcher *watcher, int threads)
    : path_(std::move(path)), watcher_(watcher), threads_(threads) {
    using Step = AtomicFileError::Step;
    if (path_.empty() || path_.back() == '/')
        throw AtomicFileError(Step::create, path_, "it names a folder");
    const int fd = named_descriptor(path_);
    if (fd >= 0) {
        open_direct_descriptor(fd);
        return;
    }
    target_ = link_target(path_);
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw AtomicFileError(Step::create, path_, "it names a folder");
        open_direct(target_);
        return;
    }
    remove_leftovers(target_);
    open_temporary(target_);
}

void AtomicFile::open_direct(const std::string &target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw AtomicFileError(AtomicFileError::Step::create, path_, std::strerror(errno));
    open_stream(fd);
}

void AtomicFile::open_direct_descriptor(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) throw AtomicFileError(AtomicFileError::Step::create, path_, std::strerror(errno));
    open_stream(copy);
}

void AtomicFile::open_stream(int fd) {
    direct_ = true;
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        const int err = errno;
        ::close(fd);
        throw AtomicFileError(AtomicFileError::Step::write, path_, std::strerror(err));
    }
    compress_when_named();
}

void AtomicFile::compress_when_named() {
    stream_ = file_;
    if (!compressed_output_name(path_)) return;
    stream_ = open_bgzf_stream(file_, threads_);
    if (stream_ != nullptr) return;
    const int err = errno;
    std::fclose(file_);
    file_ = nullptr;
    if (!direct_) discard();
    throw AtomicFileError(AtomicFileError::Step::write, path_, std::strerror(err));
}

// Ends the compressed stream, writing its last blocks into the file; false, errno set, when
// they could not be written.
bool AtomicFile::close_compression() {
    if (stream_ == file_) return true;
    std::FILE *compressing = stream_;
    stream_ = file_;
    return std::fclose(compressing) == 0;
}

void AtomicFile::open_temporary(const std::string &target) {
    using Step = AtomicFileError::Step;
    const std::string stem = temporary_file_stem(target);
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp_path_ = stem + std::to_string(attempt);
        fd = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == kLastAttempt)) {
            const int err = errno;
            temp_path_.clear();
            throw AtomicFileError(Step::create, path_, std::strerror(err));
        }
    }
    if (watcher_) watcher_->created(temp_path_);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        const int err = errno;
        ::close(fd);
        discard();
        throw AtomicFileError(Step::write, path_, std::strerror(err));
    }
    compress_when_named();
}

AtomicFile::~AtomicFile() {
    close_compression();
    if (file_ != nullptr) std::fclose(file_);
    if (!temp_path_.empty()) discard();
}

void AtomicFile::discard() {
    ::unlink(temp_path_.c_str());
    if (watcher_) watcher_->gone(temp_path_);
    temp_path_.clear();
}

void AtomicFile::commit() {
    finish();
    publish();
}

void AtomicFile::finish() {
    using Step = AtomicFileError::Step;
    const bool compressed = close_compression();
    int err = errno;
    const bool written = compressed && std::fflush(file_) == 0 && std::ferror(file_) == 0;
    if (compressed) err = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = stream_ = nullptr;
    if (written && !closed) err = errno;
    if (!written || !closed) {
        if (!direct_) discard();
        throw AtomicFileError(Step::write, path_, std::strerror(err));
    }
}

void AtomicFile::publish() {
    if (direct_) return;
    int err = 0;
    if (std::rename(temp_path_.c_str(), target_.c_str()) != 0) {
        err = errno;
        discard();
        throw AtomicFileError(AtomicFileError::Step::create, path_, std::strerror(err));
    }
    if (watcher_) watcher_->gone(temp_path_);
    temp_path_.clear();
}

}  // namespace copyhmm
