#include "output/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace copyhmm {

namespace {

// A name of this process is taken only by a file it left behind; the next number is tried.
constexpr int kLastAttempt = 100;

}  // namespace

AtomicFileError::AtomicFileError(Step step, const std::string &path, const std::string &reason)
    : std::runtime_error("cannot write '" + path + "': " + reason),
      step(step),
      path(path),
      reason(reason) {}

AtomicFile::AtomicFile(std::string path, TemporaryFileWatcher *watcher)
    : path_(std::move(path)), watcher_(watcher) {
    using Step = AtomicFileError::Step;
    if (path_.empty() || path_.back() == '/')
        throw AtomicFileError(Step::create, path_, "it names a folder");
    const std::string stem = path_ + ".tmp." + std::to_string(::getpid()) + ".";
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
    stream_ = ::fdopen(fd, "w");
    if (stream_ == nullptr) {
        const int err = errno;
        ::close(fd);
        discard();
        throw AtomicFileError(Step::write, path_, std::strerror(err));
    }
}

AtomicFile::~AtomicFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temp_path_.empty()) discard();
}

void AtomicFile::discard() {
    ::unlink(temp_path_.c_str());
    if (watcher_) watcher_->gone(temp_path_);
    temp_path_.clear();
}

void AtomicFile::commit() {
    using Step = AtomicFileError::Step;
    const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    int err = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (written && !closed) err = errno;
    if (!written || !closed) {
        discard();
        throw AtomicFileError(Step::write, path_, std::strerror(err));
    }
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        err = errno;
        discard();
        throw AtomicFileError(Step::create, path_, std::strerror(err));
    }
    if (watcher_) watcher_->gone(temp_path_);
    temp_path_.clear();
}

}  // namespace copyhmm
