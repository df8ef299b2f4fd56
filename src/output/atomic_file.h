// An output file that appears under its name only when it is complete: it is written under a
// temporary name beside the target and renamed over it by commit(). Destroyed uncommitted (after
// an error), it removes the temporary file, so that a failure leaves whatever was there before.
//
// The temporary file is PATH.tmp.PID.N, created exclusively (never following or reusing an
// existing file) with mode 0666, so that the umask decides the permissions as for any new file.
#ifndef COPYHMM_OUTPUT_ATOMIC_FILE_H
#define COPYHMM_OUTPUT_ATOMIC_FILE_H

#include <cstdio>
#include <stdexcept>
#include <string>

namespace copyhmm {

// Told the name of a temporary file while it exists, so that a program can remove it when it is
// interrupted. Called on the thread that owns the file.
class TemporaryFileWatcher {
public:
    virtual void created(const std::string &temp_path) = 0;
    // Renamed into place or removed.
    virtual void gone(const std::string &temp_path) = 0;

protected:
    ~TemporaryFileWatcher() = default;
};

// what() is "cannot write 'PATH': REASON".
struct AtomicFileError : std::runtime_error {
    enum class Step {
        create,  // the temporary file could not be made, or not renamed into place
        write,   // its data could not be written
    };
    AtomicFileError(Step step, const std::string &path, const std::string &reason);
    Step step;
    std::string path, reason;
};

class AtomicFile {
public:
    // Creates the temporary file; throws AtomicFileError. watcher, when given, must outlive
    // the object.
    explicit AtomicFile(std::string path, TemporaryFileWatcher *watcher = nullptr);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    std::FILE *stream() { return stream_; }
    const std::string &path() const { return path_; }
    // Flushes, closes and renames into place; throws AtomicFileError if any write, the close or
    // the rename failed, the temporary file then removed. Called at most once.
    void commit();

private:
    void discard();

    std::string path_, temp_path_;
    TemporaryFileWatcher *watcher_;
    std::FILE *stream_ = nullptr;
};

}  // namespace copyhmm

#endif
