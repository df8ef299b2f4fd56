// The atomic output file: the target changes only by a complete rename, every failure leaves the
// earlier file as it was and no temporary file, and the watcher is told of the temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/atomic_file.h"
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
    return target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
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
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"out.tsv", "out.tsv.tmp." +
                                                           std::to_string(::getpid()) + ".0"}));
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
                "No space left on device", AtomicFileError::Step::write},
        Failure{"TargetIsAFolder", true, write_a_lot, "Is a directory",
                AtomicFileError::Step::create}),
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

}  // namespace
