// An output file that appears under its name only when it is complete: it is written under a
// temporary name beside the target and renamed over it by commit(). Destroyed uncommitted
// (after an error), it removes the temporary file, so no partial output is ever left behind.
#ifndef COPYHMM_CLI_OUTPUT_FILE_H
#define COPYHMM_CLI_OUTPUT_FILE_H

#include <cstdio>
#include <string>

namespace cli {

class OutputFile {
public:
    // Throws WorkError when the temporary file cannot be created.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    std::FILE *stream() { return stream_; }
    const std::string &path() const { return path_; }
    // Flushes, closes and renames; throws WorkError if any write or the rename failed.
    void commit();

private:
    void discard();  // removes the temporary file

    std::string path_, temp_path_;
    std::FILE *stream_ = nullptr;
};

}  // namespace cli

#endif
