// Running the copyhmm program from tests: a scratch directory per test, files written into it,
// BAM files made from SAM text with samtools, and the program's exit status and output.
#ifndef COPYHMM_TESTS_CLI_RUN_H
#define COPYHMM_TESTS_CLI_RUN_H

#include <ostream>
#include <string>
#include <vector>

namespace cli_test {

// The SAM header of the small BAM files of the count tests: chr1 of 250 bases, chr2 of 95.
inline const char *const kTwoReferenceHeader =
    "@HD\tVN:1.6\tSO:coordinate\n"
    "@SQ\tSN:chr1\tLN:250\n"
    "@SQ\tSN:chr2\tLN:95\n";

// A fresh directory, removed with its contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // The names of the files in the directory, sorted.
    std::vector<std::string> listing() const;

private:
    std::string path_;
};

void write_file(const std::string &path, const std::string &text);
std::string read_file(const std::string &path);

// Writes sam_text to NAME.sam and makes NAME.bam with samtools (and NAME.bam.bai when
// indexed); returns the BAM path.
std::string make_bam(const ScratchDir &dir, const std::string &name, const std::string &sam_text,
                     bool indexed);

// Writes fasta_text to NAME.fa and, when indexed, makes NAME.fa.fai with samtools faidx;
// returns the FASTA path.
std::string make_fasta(const ScratchDir &dir, const std::string &name,
                       const std::string &fasta_text, bool indexed);

struct RunResult {
    int status;  // the exit status, or -1 when the program did not exit normally
    std::string out, err;
};

// Runs the program with these arguments (each passed as one word) in dir; shell_prefix goes
// before the program in its shell command ("ulimit -v N && ", "cat x.bam | ").
RunResult run_copyhmm(const ScratchDir &dir, const std::vector<std::string> &args,
                      const std::string &shell_prefix = "");

// Starts the program in dir without waiting for it, as a terminal would (SIGINT, SIGTERM and
// SIGHUP at their defaults, whatever the test runner ignores); returns its process id.
int start_copyhmm(const ScratchDir &dir, const std::vector<std::string> &args);

// Waits up to 20 s for a file whose name holds part to appear in dir; whether it did.
bool wait_for_file(const ScratchDir &dir, const std::string &part);
// Waits up to 20 s for a file named name inside a folder of dir whose name holds folder_part.
bool wait_for_file_in_folder(const ScratchDir &dir, const std::string &folder_part,
                             const std::string &name);

// Waits for the program started by start_copyhmm; its exit status, or -1 when it did not exit
// normally.
int wait_for_exit(int pid);

// A shell command run in dir in a process group of its own, killed with its children when the
// object goes: the writer that holds a named pipe open ("(cat head.bam; sleep 60) > feed.bam").
class PipeFeeder {
public:
    PipeFeeder(const ScratchDir &dir, const std::string &command);
    ~PipeFeeder();
    PipeFeeder(const PipeFeeder &) = delete;
    PipeFeeder &operator=(const PipeFeeder &) = delete;

    bool started() const { return pid_ > 0; }

private:
    int pid_;
};

// A run that must fail: its arguments, its exit status and a part of its message.
struct Refusal {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *message;
    const char *shell_prefix = "";
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

// Runs r in dir and checks its status and message, and that it left no file behind (no output,
// no temporary file).
void expect_refused(const ScratchDir &dir, const Refusal &r);

}  // namespace cli_test

#endif
