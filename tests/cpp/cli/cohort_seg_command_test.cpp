// copyhmm cohort-seg: per-sample .seg files merged under one header, and every way it refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace {

using cli_test::read_file;
using cli_test::Refusal;
using cli_test::run_copyhmm;
using cli_test::ScratchDir;
using cli_test::write_file;

// Doubles as a measure: a test below cuts this many bytes off a .seg file to drop its header.
const std::string kHeader = "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\n";
// Two segments with one ID: an ID may repeat within a file, and is refused when a second file
// brings it again.
const std::string kTumour1 = "T1\tchr1\t0\t300\t3\t0.5\nT1\tchr2\t0\t95\t1\t-1\n";
// NA stands for a segment without a mean and must pass through unchanged.
const std::string kTumour2 = "T2\tchr1\t0\t300\t3\tNA\n";

TEST(CohortSeg, MergesTheSamplesUnderOneHeaderInTheOrderGiven) {
    ScratchDir dir;
    write_file(dir.file("t1.seg"), kHeader + kTumour1);
    write_file(dir.file("t2.seg"), kHeader + kTumour2);
    write_file(dir.file("empty.seg"), kHeader);  // a sample without segments
    // Written on Windows: CR LF line ends, read as line ends.
    std::string crlf;
    for (char ch : kHeader + "T3\tchr1\t0\t300\t3\t-0.25\n") crlf += ch == '\n' ? "\r\n" : std::string(1, ch);
    write_file(dir.file("t3.seg"), crlf);
    // The inputs are in neither name nor ID order, so a merge that sorted them would not match the
    // table below.
    const auto r = run_copyhmm(dir, {"cohort-seg", "t2.seg", "empty.seg", "t1.seg", "t3.seg",
                                     "-o", "cohort.seg"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The line of T3 is expected with a bare LF: the carriage returns of its input must not reach
    // the output. The file without segments adds nothing, not even a second header.
    EXPECT_EQ(read_file(dir.file("cohort.seg")),
              kHeader + kTumour2 + kTumour1 + "T3\tchr1\t0\t300\t3\t-0.25\n");
    EXPECT_EQ(r.out + r.err, "");
}

TEST(CohortSeg, MergesWhatTheSegmentCommandWrote) {
    ScratchDir dir;
    std::string table = "chrom\tstart\tend\tsample\tcontrol\n";
    // Forty windows of 100 bases with a step in the middle: windows 0 to 19 have 100 sample reads
    // against 100, windows 20 to 39 have 200 against 100, so the ratio goes from 1 to 2 at base
    // 2000.
    for (int i = 0; i < 40; ++i)
        table += "chr1\t" + std::to_string(i * 100) + "\t" + std::to_string(i * 100 + 100) +
                 "\t" + std::to_string(i < 20 ? 100 : 200) + "\t100\n";
    write_file(dir.file("counts.tsv"), table);
    // Both runs read the same counts; the differing IDs are what lets the results be merged. The
    // ID also serves as the output prefix, which gives S1.segments.seg and S2.segments.seg.
    for (const char *id : {"S1", "S2"}) {
        const auto r = run_copyhmm(dir, {"segment", "counts.tsv", "--id", id, "-o", id, "--quiet"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const auto r = run_copyhmm(dir, {"cohort-seg", "S1.segments.seg", "S2.segments.seg",
                                     "--output", "cohort.seg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string s1 = read_file(dir.file("S1.segments.seg"));
    const std::string s2 = read_file(dir.file("S2.segments.seg"));
    // The first file is expected whole and the second from just after its header, byte for byte,
    // so numbers must not be reformatted on the way.
    EXPECT_EQ(read_file(dir.file("cohort.seg")),
              s1 + s2.substr(kHeader.size()));
}

// The whole set of input files is written anew for each case, and the case's arguments pick the
// ones it needs.
class CohortSegRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CohortSegRefuses, WithItsStatusAndMessageAndNoOutput) {
    ScratchDir dir;
    write_file(dir.file("t1.seg"), kHeader + kTumour1);
    // Shares the ID T1 with t1.seg but lies on chr3, so the refusal rests on the ID and not on
    // overlapping segments.
    write_file(dir.file("t1_again.seg"), kHeader + "T1\tchr3\t0\t10\t1\t0\n");
    write_file(dir.file("t2.seg"), kHeader + kTumour2);
    // Begins with the six right column names and goes on with three more, so a check of the
    // header's beginning alone would let it through.
    write_file(dir.file("segments.tsv"), "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean"
                                         "\tstate\tcopy_ratio\tcopy_number\n");
    write_file(dir.file("short_line.seg"), kHeader + "T3\tchr1\t0\t300\t3\n");
    // The leading tab keeps the count at six fields, with the first one empty; this reaches the ID
    // check and not the field count.
    write_file(dir.file("no_id.seg"), kHeader + "\tchr1\t0\t300\t3\t0\n");
    write_file(dir.file("nothing.seg"), "");
    write_file(dir.file("nan.seg"), kHeader + "T4\tchr1\t0\t300\t3\t0.1\nT4\tchr2\t0\t9\t1\tNaN\n");
    write_file(dir.file("half.seg"), kHeader + "T5\tchr1\t0.5\t300\t3\t0.1\n");
    cli_test::expect_refused(dir, GetParam());
}

// Wraps the inputs into a full command line: {"t1.seg"} becomes cohort-seg t1.seg -o cohort.seg.
// An empty list gives a command with an output and no input.
std::vector<std::string> merge(std::vector<std::string> inputs) {
    inputs.insert(inputs.begin(), "cohort-seg");
    inputs.insert(inputs.end(), {"-o", "cohort.seg"});
    return inputs;
}

// Faults in the files end with status 1, faults in the command line with status 2. Messages are
// matched as parts of standard error. IdInTwoFilesApart puts another sample between the two files,
// so comparing neighbours would not be enough, and OutputIsAnInput spells the path differently, so
// comparing the text would not be either. The case names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, CohortSegRefuses,
    ::testing::Values(
        Refusal{"MissingFile", merge({"t1.seg", "absent.seg"}), 1,
                "copyhmm cohort-seg: cannot open seg file 'absent.seg': No such file"},
        Refusal{"OtherHeader", merge({"t1.seg", "segments.tsv"}), 1,
                "seg file 'segments.tsv', line 1: expected the header of a .seg file"},
        Refusal{"EmptyFile", merge({"nothing.seg"}), 1, "seg file 'nothing.seg', line 1: the file is empty"},
        Refusal{"FieldMissing", merge({"short_line.seg"}), 1,
                "seg file 'short_line.seg', line 2: expected 6 tab-separated fields"},
        Refusal{"EmptyId", merge({"no_id.seg"}), 1, "seg file 'no_id.seg', line 2: the ID is empty"},
        Refusal{"NotANumberMean", merge({"t1.seg", "nan.seg"}), 1,
                "seg file 'nan.seg', line 3: seg.mean 'NaN' is not a finite number (NA for none)"},
        Refusal{"FractionalStart", merge({"half.seg"}), 1,
                "seg file 'half.seg', line 2: loc.start '0.5' is not a whole number"},
        Refusal{"IdInTwoFiles", merge({"t1.seg", "t1_again.seg"}), 1,
                "seg file 't1_again.seg', line 2: ID 'T1' is already in seg file 't1.seg'"},
        Refusal{"IdInTwoFilesApart", merge({"t1.seg", "t2.seg", "t1_again.seg"}), 1,
                "seg file 't1_again.seg', line 2: ID 'T1' is already in seg file 't1.seg'"},
        Refusal{"SameFileTwice", merge({"t1.seg", "t1.seg"}), 1,
                "seg file 't1.seg', line 2: ID 'T1' is already in seg file 't1.seg'"},
        Refusal{"OutputIsAnInput", {"cohort-seg", "t1.seg", "t1_again.seg", "-o", "./t1.seg"}, 2,
                "the output './t1.seg' (--output) is the input 't1.seg' (a .seg file)"},
        Refusal{"NoInput", merge({}), 2, "at least one .seg file is required"},
        Refusal{"NoOutput", {"cohort-seg", "t1.seg"}, 2, "option '--output' is required"}),
    [](const auto &info) { return std::string(info.param.name); });

// A merge larger than the file size limit (512 bytes, room for the message on standard error):
// the earlier merge stays as it was.
TEST(CohortSeg, AFailedWriteLeavesTheEarlierFileAsItWas) {
    ScratchDir dir;
    std::string many = kHeader;
    // Two segment lines take 38 bytes, so 100 rounds and the 45-byte header make 3845 bytes, well
    // over the limit of 512.
    for (int i = 0; i < 100; ++i) many += kTumour1;
    write_file(dir.file("t1.seg"), many);
    write_file(dir.file("cohort.seg"), "an earlier merge\n");
    const auto before = dir.listing();
    // The limit is set in the shell that starts the program, so the test process keeps its own.
    const auto r = run_copyhmm(dir, merge({"t1.seg"}), "ulimit -f 1 && ");
    // Crossing the limit raises SIGXFSZ, which ends a process by default; status 1 shows that the
    // program lived on to report the error.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "copyhmm cohort-seg: cannot write output file 'cohort.seg': File too large\n");
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(read_file(dir.file("cohort.seg")), "an earlier merge\n");
}

// Stopped while it waits for an input (a pipe that stays open without data): its temporary file
// goes, the earlier merge stays, and the exit status is 128 + the signal.
TEST(CohortSeg, InterruptedRemovesItsTemporaryFile) {
    ScratchDir dir;
    write_file(dir.file("t1.seg"), kHeader + kTumour1);
    write_file(dir.file("cohort.seg"), "an earlier merge\n");
    // Made before the listing is taken, so the pipe belongs to both sides of the later comparison.
    ASSERT_EQ(::mkfifo(dir.file("t2.seg").c_str(), 0600), 0);
    const auto before = dir.listing();
    // The sleep holds the writing end open, so the program can open the pipe but gets neither data
    // nor an end of file. The feeder must live until the program has ended; its destructor then
    // kills the sleep without waiting out the 60 seconds.
    const cli_test::PipeFeeder feeder(dir, "sleep 60 > t2.seg");
    ASSERT_TRUE(feeder.started());
    const pid_t pid = cli_test::start_copyhmm(dir, merge({"t1.seg", "t2.seg"}));
    ASSERT_GT(pid, 0);
    // A signal sent before the temporary file exists would test no clean-up. This is an EXPECT so
    // that the program is still stopped and reaped when the wait fails.
    EXPECT_TRUE(cli_test::wait_for_file(dir, "cohort.seg.tmp.")) << "the merge did not start";
    ::kill(pid, SIGTERM);
    // 128 + 15 = 143; a program killed by the signal itself would give -1 here.
    EXPECT_EQ(cli_test::wait_for_exit(pid), 128 + SIGTERM);
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(read_file(dir.file("cohort.seg")), "an earlier merge\n");
}

}  // namespace
