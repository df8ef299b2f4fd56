// The atomic output file: the target changes only by a complete rename, every failure leaves the
// earlier file as it was and no temporary file, and the watcher is told of the temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/temporaries.h"
#include "output_scratch_folder.h"

namespace {

using copyhmm::AtomicFile;
using copyhmm::AtomicFileError;
using copyhmm_test::read_file;
using copyhmm_test::RecordingWatcher;
using copyhmm_test::ScratchFolder;
using copyhmm_test::write_file;

const std::string kEarlier = "an earlier run\n";

std::string temp_name(const std::string &target, int attempt) {
    return copyhmm::temporary_file_stem(target) + std::to_string(attempt);
}

TEST(AtomicFile, AppearsUnderItsNameOnlyWhenCommitted) {
    ScratchFolder dir;
    const std::string path = dir.file("out.tsv"), temp = temp_name(path, 0);
    write_file(path, kEarlier);
    RecordingWatcher watcher;
    {
        AtomicFile out(path, &watcher);
        std::fputs("new\n", out.stream());
        std::fflush(out.stream());
        EXPECT_EQ(dir.listing(),
                  (std::vector<std::string>{"out.tsv", temp.substr(temp.rfind('/') + 1)}));
        EXPECT_EQ(read_file(path), kEarlier);
        EXPECT_EQ(read_file(temp), "new\n");
        EXPECT_NE(::fcntl(::fileno(out.stream()), F_GETFD) & FD_CLOEXEC, 0)
            << "a program started meanwhile would hold the file open";
        out.commit();
        EXPECT_EQ(read_file(path), "new\n");
    }
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"out.tsv"});
    EXPECT_EQ(watcher.calls, (std::vector<std::string>{"created " + temp, "gone " + temp}));
}

TEST(AtomicFile, TakesTheNextNameWhenOneIsTakenAndLeavesThatFileAlone) {
    ScratchFolder dir;
    const std::string path = dir.file("out.tsv");
    write_file(temp_name(path, 0), "not ours\n");
    RecordingWatcher watcher;
    AtomicFile out(path, &watcher);
    std::fputs("new\n", out.stream());
    out.commit();
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_EQ(read_file(temp_name(path, 0)), "not ours\n");
    EXPECT_EQ(watcher.calls, (std::vector<std::string>{"created " + temp_name(path, 1),
                                                       "gone " + temp_name(path, 1)}));
}

TEST(AtomicFile, PermissionsAreWhatTheUmaskLeaves) {
    ScratchFolder dir;
    const struct {
        mode_t umask, mode;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
    for (const auto &c : cases) {
        const mode_t saved = ::umask(c.umask);
        const std::string path = dir.file("out" + std::to_string(c.umask));
        AtomicFile out(path);
        out.commit();
        ::umask(saved);
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "umask " << std::oct << c.umask;
    }
}

// A failure once the temporary file exists: what fails, and the error commit reports (none when
// the file is abandoned).
struct Failure {
    const char *name;
    bool target_is_folder;
    void (*write)(AtomicFile &out);
    const char *reason;  // empty: commit is not reached
    AtomicFileError::Step step;
};

void PrintTo(const Failure &f, std::ostream *os) { *os << f.name; }

// More than any stream buffer, so that a failing device is written to before commit.
void write_a_lot(AtomicFile &out) {
    for (int i = 0; i < 10000; ++i) std::fputs("chr1\t0\t1000\t40\t50\n", out.stream());
}

class AtomicFileFails : public ::testing::TestWithParam<Failure> {};

TEST_P(AtomicFileFails, LeavingTheEarlierFileAsItWasAndNoTemporaryFile) {
    const Failure &f = GetParam();
    ScratchFolder dir;
    const std::string path = dir.file("out.tsv"), temp = temp_name(path, 0);
    if (f.target_is_folder)
        std::filesystem::create_directory(path);
    else
        write_file(path, kEarlier);
    const auto before = dir.listing();
    RecordingWatcher watcher;
    try {
        AtomicFile out(path, &watcher);
        f.write(out);
        if (*f.reason != '\0') {
            out.commit();
            ADD_FAILURE() << "commit did not fail";
        }
    } catch (const AtomicFileError &e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + path + "': " + f.reason);
        EXPECT_EQ(e.step, f.step);
        EXPECT_EQ(e.path, path);
    }
    EXPECT_EQ(dir.listing(), before);
    if (!f.target_is_folder) EXPECT_EQ(read_file(path), kEarlier);
    EXPECT_EQ(watcher.calls, (std::vector<std::string>{"created " + temp, "gone " + temp}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileFails,
    ::testing::Values(
        Failure{"AbandonedMidway", false, write_a_lot, "", AtomicFileError::Step::write},
        // The temporary file's descriptor moved onto a full device.
        Failure{"DeviceFull", false,
                [](AtomicFile &out) {
                    const int full = ::open("/dev/full", O_WRONLY);
                    ASSERT_GE(full, 0);
                    ASSERT_GE(::dup2(full, ::fileno(out.stream())), 0);
                    ::close(full);
                    write_a_lot(out);
                },
                "No space left on device", AtomicFileError::Step::write},
        Failure{"DeviceFullAtTheLastFlush", false,
                [](AtomicFile &out) {
                    std::fputs("a short line\n", out.stream());
                    const int full = ::open("/dev/full", O_WRONLY);
                    ASSERT_GE(full, 0);
                    ASSERT_GE(::dup2(full, ::fileno(out.stream())), 0);
                    ::close(full);
                },
                "No space left on device", AtomicFileError::Step::write}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AtomicFile, RefusesATargetItCannotCreateAndTellsTheWatcherNothing) {
    ScratchFolder dir;
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir.file("no/such/folder/out.tsv"), "No such file or directory"},
        {dir.file("folder/"), "it names a folder"},
        {"", "it names a folder"},
    };
    for (const auto &c : cases) {
        RecordingWatcher watcher;
        try {
            AtomicFile out(c.path, &watcher);
            ADD_FAILURE() << "'" << c.path << "' was accepted";
        } catch (const AtomicFileError &e) {
            EXPECT_EQ(std::string(e.what()), "cannot write '" + c.path + "': " + c.reason);
            EXPECT_EQ(e.step, AtomicFileError::Step::create);
        }
        EXPECT_TRUE(watcher.calls.empty()) << c.path;
    }
    EXPECT_TRUE(dir.listing().empty());
}

// Only a regular file is ever replaced: a link's target is, the link kept; a device, a named
// pipe or a descriptor of the process is written where it stands; a folder is refused.
TEST(AtomicFile, ReplacesOnlyARegularFile) {
    ScratchFolder dir;
    const auto write_new = [](const std::string &path) {
        AtomicFile out(path);
        std::fputs("new\n", out.stream());
        out.commit();
        return out.direct();
    };
    // A link to a file, a chain of two, a dangling link: the target written, each link kept.
    std::filesystem::create_symlink("real.tsv", dir.file("link.tsv"));
    std::filesystem::create_symlink(dir.file("link.tsv"), dir.file("chain.tsv"));
    std::filesystem::create_symlink("made.tsv", dir.file("dangling.tsv"));
    for (const char *name : {"link.tsv", "chain.tsv", "dangling.tsv"}) {
        write_file(dir.file("real.tsv"), kEarlier);
        EXPECT_FALSE(write_new(dir.file(name))) << name;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
        EXPECT_EQ(read_file(dir.file(name)), "new\n") << name;
    }
    EXPECT_EQ(read_file(dir.file("made.tsv")), "new\n");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"chain.tsv", "dangling.tsv", "link.tsv",
                                                       "made.tsv", "real.tsv"}));

    // /dev/null stays the device it is.
    struct stat before, after;
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    EXPECT_TRUE(write_new("/dev/null"));
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);

    // A named pipe is written into, and read at its other end.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read_file(fifo); });
    EXPECT_TRUE(write_new(fifo));
    reader.join();
    EXPECT_EQ(got, "new\n");
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A descriptor of the process: appended where it stands, as a shell's >> opened it.
    write_file(dir.file("appended.log"), kEarlier);
    const int fd = ::open(dir.file("appended.log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(write_new("/dev/fd/" + std::to_string(fd)));
    ::close(fd);
    EXPECT_EQ(read_file(dir.file("appended.log")), kEarlier + "new\n");

    // A folder is refused before anything is made.
    std::filesystem::create_directory(dir.file("folder"));
    try {
        write_new(dir.file("folder"));
        ADD_FAILURE() << "a folder was accepted";
    } catch (const AtomicFileError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write '" + dir.file("folder") + "': it names a folder");
        EXPECT_EQ(e.step, AtomicFileError::Step::create);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

// The leftovers of a killed run beside the target are removed when the target is written
// again; those of a live process or of another machine are not.
TEST(AtomicFile, RemovesTheLeftoversOfKilledRunsOnly) {
    ScratchFolder dir;
    const std::string path = dir.file("out.tsv");
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process that no longer runs
    const std::string ours = copyhmm::temporary_file_stem(path);
    const std::string host = ours.substr(path.size() + 5, 8);  // after ".tmp."
    const std::string dead = std::to_string(child), live = std::to_string(::getppid());
    write_file(path + ".tmp." + host + "." + dead + ".0", "partial\n");
    std::filesystem::create_directory(path + ".parts." + host + "." + dead + ".3");
    write_file(path + ".parts." + host + "." + dead + ".3/1.log", "part\n");
    write_file(path + ".tmp." + host + "." + live + ".0", "being written\n");
    write_file(path + ".tmp.00000000." + dead + ".0", "another machine's\n");
    write_file(path + ".tmp.notes", "not a temporary name\n");
    AtomicFile out(path);
    out.commit();
    EXPECT_EQ(dir.listing(),
              (std::vector<std::string>{"out.tsv", "out.tsv.tmp.00000000." + dead + ".0",
                                        "out.tsv.tmp." + host + "." + live + ".0",
                                        "out.tsv.tmp.notes"}));
}

}  // namespace
