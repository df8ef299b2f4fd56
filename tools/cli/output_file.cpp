#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "interrupts.h"

namespace cli {

namespace {

std::string system_error(const std::string &what, const std::string &path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    // O_EXCL with a fresh name per attempt: never follows or reuses an existing file, and the
    // mode 0666 lets the user's umask decide the permissions as for any new file.
    const std::string stem = path_ + ".tmp." + std::to_string(::getpid()) + ".";
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp_path_ = stem + std::to_string(attempt);
        fd = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            throw WorkError(system_error("cannot create output file", path_));
    }
    remove_on_interrupt(temp_path_);
    stream_ = ::fdopen(fd, "w");
    if (stream_ == nullptr) {
        const int saved = errno;
        ::close(fd);
        discard();
        errno = saved;
        throw WorkError(system_error("cannot write output file", path_));
    }
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        discard();
    }
}

void OutputFile::discard() {
    ::unlink(temp_path_.c_str());
    forget_on_interrupt(temp_path_);
}

void OutputFile::commit() {
    const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int saved = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        if (!written) errno = saved;
        const std::string message = system_error("cannot write output file", path_);
        discard();
        throw WorkError(message);
    }
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        const std::string message = system_error("cannot create output file", path_);
        discard();
        throw WorkError(message);
    }
    forget_on_interrupt(temp_path_);
}

}  // namespace cli
