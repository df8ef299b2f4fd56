// An output file that appears under its name only when it is complete: it is written under a
// temporary name beside the target and renamed over it by commit(). Destroyed uncommitted (after
// an error), it removes the temporary file, so that a failure leaves whatever was there before.
//
// The temporary file is PATH.tmp.HOST.PID.N (output/temporaries.h), created exclusively (never
// following or reusing an existing file) with mode 0666, so that the umask decides the
// permissions as for any new file; the leftovers of killed runs beside PATH are removed first.
//
// Only a regular file is ever replaced. A symbolic link is followed: its target is replaced
// (or made) and the link kept. An existing target that is not a regular file (a device such
// as /dev/null or /dev/stdout's terminal, a named pipe) is written directly, as it cannot be
// replaced; a folder is refused. /dev/stdout, /dev/stderr and /dev/fd/N name the process's own
// descriptors: the data are written to them where they stand.
//
// A path whose name ends in ".gz" is written gzip-compressed in BGZF blocks
// (output/bgzf_stream.h), compressed on up to `threads` threads: stream() then compresses into
// the file.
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
    explicit AtomicFile(std::string path, TemporaryFileWatcher *watcher = nullptr,
                        int threads = 1);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Where the data go: the file itself, or the stream that compresses into it.
    std::FILE *stream() { return stream_; }
    const std::string &path() const { return path_; }
    // Whether the data go straight into an existing file that is not a regular one.
    bool direct() const { return direct_; }
    // Flushes, closes and renames into place; throws AtomicFileError if any write, the close or
    // the rename failed, the temporary file then removed. Called at most once.
    void commit();
    // commit() in two steps, so that several outputs are all written before any replaces its
    // earlier file: finish() flushes and closes (throwing as commit() does), publish() renames.
    void finish();
    void publish();

private:
    void open_temporary(const std::string &target);
    void open_direct(const std::string &target);
    void open_direct_descriptor(int fd);
    void open_stream(int fd);
    void compress_when_named();
    bool close_compression();
    void discard();

    std::string path_, temp_path_, target_;
    TemporaryFileWatcher *watcher_;
    int threads_;
    std::FILE *file_ = nullptr;    // the file written
    std::FILE *stream_ = nullptr;  // file_, or the stream compressing into it
    bool direct_ = false;
};

}  // namespace copyhmm

#endif
