/*
 * Runs the command-line program as a child process in a scratch directory and gathers what it
 * printed and left behind. A run that the test waits for goes through the shell as one quoted
 * command line; a run that the test must signal is forked directly, so that the pid handed back is
 * the program's own. Set-up steps that fail in mkdtemp or samtools throw, while the program's exit
 * status is returned for the test to judge. Progress of a started program is seen by polling its
 * directory for file names.
 */
#include "cli/cli_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cli_test {

namespace {

std::string quoted(const std::string &word) {
    // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
    // quote added and the word reopened: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int shell(const std::string &command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string templ = ::testing::TempDir() + "copyhmm_cli_XXXXXX";
    // mkdtemp replaces the X's in the buffer itself, so templ holds the real directory name only
    // after this call.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

ScratchDir::~ScratchDir() { std::filesystem::remove_all(path_); }

std::vector<std::string> ScratchDir::listing() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string &path, const std::string &text) {
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // another process opens it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string make_bam(const ScratchDir &dir, const std::string &name, const std::string &sam_text,
                     bool indexed) {
    const std::string sam = dir.file(name + ".sam"), bam = dir.file(name + ".bam");
    write_file(sam, sam_text);
    std::string command = quoted(SAMTOOLS) + " view -b -o " + quoted(bam) + " " + quoted(sam);
    // Joined with &&, so a failed conversion skips the indexing and its status is the one checked
    // below.
    if (indexed) command += " && " + quoted(SAMTOOLS) + " index " + quoted(bam);
    if (shell(command) != 0) throw std::runtime_error("samtools failed: " + command);
    return bam;
}

std::string make_fasta(const ScratchDir &dir, const std::string &name,
                       const std::string &fasta_text, bool indexed) {
    const std::string fasta = dir.file(name + ".fa");
    write_file(fasta, fasta_text);
    const std::string command = quoted(SAMTOOLS) + " faidx " + quoted(fasta);
    if (indexed && shell(command) != 0) throw std::runtime_error("samtools failed: " + command);
    return fasta;
}

RunResult run_copyhmm(const ScratchDir &dir, const std::vector<std::string> &args,
                      const std::string &shell_prefix) {
    // Captured beside the directory, so that its listing shows only what the program made.
    const std::string out = dir.path() + ".stdout", err = dir.path() + ".stderr";
    // With a prefix such as "cat x.bam | " the pipeline binds tighter than &&, so both of its
    // sides run in the directory and the status is that of the program, its last command.
    std::string command = "cd " + quoted(dir.path()) + " && " + shell_prefix + quoted(COPYHMM_CLI);
    for (const auto &a : args) command += " " + quoted(a);
    command += " >" + quoted(out) + " 2>" + quoted(err);
    // Braced initialisers are evaluated left to right, so the program has ended before its
    // captured output is read.
    RunResult r{shell(command), read_file(out), read_file(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

int start_copyhmm(const ScratchDir &dir, const std::vector<std::string> &args) {
    std::vector<std::string> words = {"copyhmm"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of words, which must not change or grow from here on.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // An ignored signal stays ignored across exec, so the reset has to happen in the child
        // before execv.
        for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        if (::chdir(dir.path().c_str()) == 0) ::execv(COPYHMM_CLI, argv.data());
        ::_exit(127);
    }
    return pid;
}

namespace {

// Whether found() became true within 20 s, asked every 10 ms.
template <typename Found>
bool poll(Found found) {
    for (int i = 0; i < 2000; ++i) {
        if (found()) return true;
        ::usleep(10000);
    }
    return false;
}

}  // namespace

bool wait_for_file(const ScratchDir &dir, const std::string &part) {
    return poll([&] {
        for (const auto &name : dir.listing())
            if (name.find(part) != std::string::npos) return true;
        return false;
    });
}

bool wait_for_file_in_folder(const ScratchDir &dir, const std::string &folder_part,
                             const std::string &name) {
    return poll([&] {
        for (const auto &folder : dir.listing())
            if (folder.find(folder_part) != std::string::npos &&
                std::filesystem::exists(dir.file(folder + "/" + name)))
                return true;
        return false;
    });
}

int wait_for_exit(int pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PipeFeeder::PipeFeeder(const ScratchDir &dir, const std::string &command) : pid_(::fork()) {
    // The child leads a group whose id is its own pid; the negative pid in the destructor then
    // reaches the shell's children too, such as a sleep.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        if (::chdir(dir.path().c_str()) == 0)
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
}

PipeFeeder::~PipeFeeder() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void expect_refused(const ScratchDir &dir, const Refusal &r) {
    const auto before = dir.listing();
    // Files a case needs must exist before this call, or the comparison of listings would count
    // them as left behind.
    const RunResult got = run_copyhmm(dir, r.args, r.shell_prefix);
    EXPECT_EQ(got.status, r.status) << got.err;
    EXPECT_NE(got.err.find(r.message), std::string::npos) << got.err;
    EXPECT_EQ(dir.listing(), before) << "an output or temporary file was left behind";
}

}  // namespace cli_test
