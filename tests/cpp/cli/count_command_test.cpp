// copyhmm count on small BAM files made from SAM text: counts against hand-counted tables,
// with and without the BAM index, and every way the command refuses its input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "copyhmm.h"

namespace {

using cli_test::make_bam;
using cli_test::Refusal;
using cli_test::read_file;
using cli_test::run_copyhmm;
using cli_test::ScratchDir;
using cli_test::write_file;

// The lengths are chosen for windows of 100: chr1 ends in a short window of 50 bases, and chr2 is
// shorter than one window.
const char *const kHeader = cli_test::kTwoReferenceHeader;

// Positions are SAM's, 1-based; the comments give the 0-based leftmost aligned base. With
// --bin-size 100 the windows are chr1 [0,100) [100,200) [200,250) and chr2 [0,95).
const char *const kSampleReads =
    "a1\t0\tchr1\t1\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"     // 0: bin 0
    "a2\t0\tchr1\t100\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"   // 99: last base of bin 0
    "a3\t0\tchr1\t101\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"   // 100: first base of bin 1
    "unmapped\t4\tchr1\t120\t0\t*\t*\t0\t0\tACGTACGTAC\t*\n"
    "secondary\t256\tchr1\t121\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "supplementary\t2048\tchr1\t122\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "duplicate\t1024\tchr1\t123\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "qcfail\t512\tchr1\t124\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "lowmapq\t0\tchr1\t125\t19\t10M\t*\t0\t0\tACGTACGTAC\t*\n"  // below the default 20
    "a4\t0\tchr1\t126\t20\t10M\t*\t0\t0\tACGTACGTAC\t*\n"   // MAPQ at the threshold counts
    "a5\t0\tchr1\t201\t60\t5S5M\t*\t0\t0\tACGTACGTAC\t*\n"  // aligned from 200, clipped from 195
    "a8\t0\tchr1\t236\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"   // 235
    "a6\t0\tchr1\t250\t60\t1M\t*\t0\t0\tA\t*\n"             // 249: last base of chr1
    "a7\t0\tchr2\t95\t60\t1M\t*\t0\t0\tA\t*\n"              // 94: last base of chr2
    "unplaced\t4\t*\t0\t0\t*\t*\t0\t0\tACGT\t*\n";

// The 0-based starts are 49, 149, 150 and 199. c1 falls in the first window, c2 and c3 in the
// second; c4 would be a third there but carries the duplicate flag 1024. The control column is
// therefore 1, 2, 0, 0.
const char *const kControlReads =
    "c1\t0\tchr1\t50\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "c2\t0\tchr1\t150\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "c3\t0\tchr1\t151\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "c4\t1024\tchr1\t200\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";

// Enough reads on chr1 for several compressed blocks.
std::string many_reads() {
    // Thirteen reads share each start, from position 1 up to 2999 / 13 + 1 = 231. The starts never
    // go down, so the file is sorted as its header says, and the last read ends at 240, inside the
    // 250 bases of chr1.
    std::string sam(kHeader);
    for (int i = 0; i < 3000; ++i)
        sam += "r" + std::to_string(i) + "\t0\tchr1\t" + std::to_string(i / 13 + 1) +
               "\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";
    return sam;
}

// The parameter says whether the BAM files get an index. The expected tables do not depend on it,
// so both ways of reading must give the same counts.
class CountReads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        make_bam(dir, "sample", std::string(kHeader) + kSampleReads, GetParam());
        make_bam(dir, "control", std::string(kHeader) + kControlReads, GetParam());
    }
    // Runs the count with fixed inputs, windows of 100 and the output out.tsv, then the extra
    // options. The extras must not repeat an option set here, since a repeated --output is
    // refused, as a case below shows.
    cli_test::RunResult count(std::vector<std::string> extra) {
        std::vector<std::string> args = {"count", "--sample", "sample.bam", "--control",
                                         "control.bam", "--bin-size", "100", "-o", "out.tsv"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_copyhmm(dir, args);
    }
    // A member, so each test gets a fresh directory and cannot read a table that another test
    // wrote.
    ScratchDir dir;
};

TEST_P(CountReads, CountsEachReadInTheBinOfItsLeftmostAlignedBase) {
    const auto r = count({});
    ASSERT_EQ(r.status, 0) << r.err;
    // By window: a1 and a2; a3 and a4; a5, a8 and a6; a7. a5 has five clipped bases before its
    // aligned start at 200; counting from the clipped end at 195 would put it one window too
    // early.
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\n"
              "chr1\t0\t100\t2\t1\n"
              "chr1\t100\t200\t2\t2\n"
              "chr1\t200\t250\t3\t0\n"
              "chr2\t0\t95\t1\t0\n");
    // The eight reads are the sum of the sample column, 2 + 2 + 3 + 1. Two reads carry the
    // unmapped flag, but the expected tally is 1: the last one, which has no reference, is not
    // part of it.
    EXPECT_NE(r.err.find("sample: 8 reads counted, 1 unmapped, 1 secondary, 1 supplementary, "
                         "1 duplicate, 1 QC-failed, 1 below the mapping-quality threshold"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_P(CountReads, MinMapqZeroCountsTheLowQualityRead) {
    // The read with mapping quality 19 starts at 124, so the window [100,200) goes from 2 to 3 and
    // the others stay. The secondary, supplementary, duplicate and QC-failed reads stay out
    // although their quality is 60: their flags decide, not the threshold.
    const auto r = count({"--min-mapq", "0", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\n"
              "chr1\t0\t100\t2\t1\n"
              "chr1\t100\t200\t3\t2\n"
              "chr1\t200\t250\t3\t0\n"
              "chr2\t0\t95\t1\t0\n");
    EXPECT_EQ(r.err, "");
}

TEST_P(CountReads, RegionsClipTheBinsAndKeepReadsThatStartBeforeThemOut) {
    // Overlapping and touching regions merge: chr1 [50,130) and [240,250), chr2 [90,95).
    write_file(dir.file("targets.bed"),
               "track name=targets\n# panel\nchr1\t50\t120\tt1\nchr1\t110\t130\tt2\n"
               "chr1\t240\t250\nchr2\t90\t95\n");
    const auto r = count({"--regions", "targets.bed"});
    ASSERT_EQ(r.status, 0) << r.err;
    // a8 covers 235-244 and reaches into [240,250) but starts before it, and c1 starts at 49,
    // one base before [50,130): neither is counted.
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\n"
              "chr1\t50\t100\t1\t0\n"
              "chr1\t100\t130\t2\t0\n"
              "chr1\t240\t250\t1\t0\n"
              "chr2\t90\t95\t1\t0\n");
}

TEST_P(CountReads, ReadsABamFileFromAPipeToItsEnd) {
    const auto by_path = count({"--quiet"});
    ASSERT_EQ(by_path.status, 0) << by_path.err;
    // Kept in memory because the piped run writes to the same out.tsv.
    const std::string table = read_file(dir.file("out.tsv"));
    // A pipe cannot be rewound or searched, so the sample has to be read in one pass; the control
    // is still opened by its path. Both runs must give the same table.
    const auto piped = run_copyhmm(dir,
                                   {"count", "--sample", "/dev/stdin", "--control", "control.bam",
                                    "--bin-size", "100", "-o", "out.tsv", "--quiet"},
                                   "cat sample.bam | ");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(read_file(dir.file("out.tsv")), table);
    EXPECT_EQ(piped.err, "");
}

// The suffix tells the two runs of each test apart in listings.
INSTANTIATE_TEST_SUITE_P(Index, CountReads, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Indexed" : "NotIndexed"; });

// All input files of the suite are made for each case, so a case is described by its command line
// and the message it expects.
class CountRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CountRefuses, WithItsStatusAndMessageAndNoOutput) {
    ScratchDir dir;
    // r1 starts at 100 and r2 at 5, under a header that claims coordinate order. The refusal must
    // therefore come from the records themselves, and it names the second one.
    const std::string reads = "r1\t0\tchr1\t100\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
                              "r2\t0\tchr1\t5\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";
    // A valid BAM file without reads. Cases pair it with a faulty file, so that the fault is the
    // only reason to refuse. make_bam also leaves good.sam, which the SamText case passes as a BAM
    // file.
    make_bam(dir, "good", kHeader, false);
    make_bam(dir, "unsorted", std::string(kHeader) + reads, false);
    // The same names as in good.bam, but chr2 has 90 bases where good.bam has 95, so comparing
    // names alone would not find the difference.
    make_bam(dir, "shorter", "@SQ\tSN:chr1\tLN:250\n@SQ\tSN:chr2\tLN:90\n", false);
    make_bam(dir, "fewer", "@SQ\tSN:chr1\tLN:250\n", false);
    make_bam(dir, "noref", "@HD\tVN:1.6\n", false);
    // Enough reads for several compressed blocks; cut off its end-of-file block, or cut it
    // in the middle and put the end-of-file block back.
    const std::string many = many_reads();
    const std::string bam = read_file(make_bam(dir, "many", many, false));
    // The length in bytes of the empty block that ends a BAM file.
    const std::size_t eof_block = 28;
    // All records are still there and only the closing marker is gone, which is how a file cut
    // exactly between two blocks would look.
    write_file(dir.file("no_eof.bam"), bam.substr(0, bam.size() - eof_block));
    // This one ends with a proper marker, so a look at the end of the file finds nothing wrong;
    // the damage shows when the records are read.
    write_file(dir.file("cut.bam"), bam.substr(0, bam.size() / 2) + bam.substr(bam.size() - eof_block));
    write_file(dir.file("bad.bed"), "chr1\t10\t20\nchr1\t30\n");
    // BED ends are exclusive, so 95 is the largest end chr2 allows and 96 is one too many.
    write_file(dir.file("past.bed"), "chr2\t10\t96\n");
    // Lines are present but none of them is a region; this must be refused and not taken as a
    // request to count everything.
    write_file(dir.file("empty.bed"), "track name=nothing\n# no regions\n");
    write_file(dir.file("unknown.bed"), "chr1\t10\t20\nchrX\t1\t2\n");
    // An index from before its BAM file last changed.
    make_bam(dir, "stale", std::string(kHeader) + kSampleReads, true);
    const auto bam_time = std::filesystem::last_write_time(dir.file("stale.bam"));
    // The times are set by hand because two files made in quick succession may get nearly the same
    // time; an hour is clear on any file system.
    std::filesystem::last_write_time(dir.file("stale.bam.bai"), bam_time - std::chrono::hours(1));
    write_file(dir.file("ok.bed"), "chr1\t0\t100\n");
    // A link to the directory itself. The path here/no/../fewer.bam goes through it and through a
    // folder that does not exist, and must still be recognised as fewer.bam.
    std::filesystem::create_directory_symlink(".", dir.file("here"));
    // Leads to past.bed, whose region is itself refused with status 1. The case that writes to
    // this link expects status 2, so the output has to be checked before the regions are read.
    std::filesystem::create_symlink("past.bed", dir.file("link.bed"));
    // Nothing writes to this pipe, so opening it for reading would block. The case that names it
    // twice must be refused before either opening.
    ASSERT_EQ(::mkfifo(dir.file("pipe.bam").c_str(), 0600), 0);
    cli_test::expect_refused(dir, GetParam());
}

// Builds the usual command line, with extra options after it. The bin size is text so that cases
// can pass 10k or 1.5. As -o out.tsv is already included, an extra -o makes the repeated option of
// one case.
std::vector<std::string> count_args(const std::string &sample, const std::string &control,
                                    const std::string &bin, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"count",    "--sample", sample, "--control", control,
                                  "--bin-size", bin,      "-o",   "out.tsv"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Status 1 is for files that cannot be opened, read or accepted, including an output whose folder
// is missing; status 2 is for a command line refused as such. A case holds one message, so the
// file cut in the middle appears twice: once for the line htslib prints and once for the program's
// own. The cases where the output is an input also cover the index, under both of its usual names,
// since writing there would destroy it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountRefuses,
    ::testing::Values(
        Refusal{"MissingFile", count_args("absent.bam", "good.bam", "100"), 1,
                     "copyhmm count: cannot open sample BAM 'absent.bam': No such file or "
                     "directory"},
        Refusal{"SamText", count_args("good.bam", "good.sam", "100"), 1,
                     "control BAM 'good.sam' is not a BAM file"},
        Refusal{"Directory", count_args(".", "good.bam", "100"), 1,
                     "cannot open sample BAM '.': Is a directory"},
        Refusal{"EndOfFileBlockMissing", count_args("no_eof.bam", "good.bam", "100"), 1,
                     "sample BAM 'no_eof.bam' is truncated: its end-of-file marker is missing"},
        Refusal{"EndOfFileBlockMissingThroughAPipe", count_args("/dev/stdin", "good.bam", "100"),
                1, "sample BAM '/dev/stdin' is truncated: its end-of-file marker is missing",
                "cat no_eof.bam | "},
        Refusal{"CutInTheMiddleThroughAPipe", count_args("good.bam", "/dev/stdin", "100"), 1,
                "control BAM '/dev/stdin' is truncated or corrupt: record ", "cat cut.bam | "},
        Refusal{"CutInTheMiddleInHtslibsWords", count_args("good.bam", "cut.bam", "100"), 1,
                "[E::bgzf_read_block] "},
        Refusal{"CutInTheMiddle", count_args("good.bam", "cut.bam", "100"), 1,
                     "control BAM 'cut.bam' is truncated or corrupt: record "},
        Refusal{"NoReferences", count_args("noref.bam", "noref.bam", "100"), 1,
                     "names no reference sequences"},
        Refusal{"Unsorted", count_args("good.bam", "unsorted.bam", "100"), 1,
                     "control BAM 'unsorted.bam' is not sorted by coordinate: read 'r2' at "
                     "chr1:5 comes after chr1:100 (record 2)"},
        Refusal{"OtherLength", count_args("good.bam", "shorter.bam", "100"), 1,
                     "the sample and control BAM 'shorter.bam' do not share their reference "
                     "sequences: "
                     "sequence 2 is chr2 (length 95) in the sample but chr2 (length 90) in the "
                     "control"},
        Refusal{"FewerSequences", count_args("good.bam", "fewer.bam", "100"), 1,
                     "the sample has 2 sequences, the control 1"},
        Refusal{"BinSizeZero", count_args("good.bam", "good.bam", "0"), 2,
                     "invalid '--bin-size' value '0': must be a positive integer"},
        Refusal{"BinSizeNegative", count_args("good.bam", "good.bam", "-5"), 2,
                     "invalid '--bin-size' value '-5'"},
        Refusal{"BinSizeFraction", count_args("good.bam", "good.bam", "1.5"), 2,
                     "invalid '--bin-size' value '1.5'"},
        Refusal{"BinSizeWord", count_args("good.bam", "good.bam", "10k"), 2,
                     "invalid '--bin-size' value '10k'"},
        Refusal{"BinSizeMissing",
                     {"count", "--sample", "good.bam", "--control", "good.bam", "-o", "out.tsv"},
                     2, "option '--bin-size' is required"},
        Refusal{"UnknownOption", count_args("good.bam", "good.bam", "100", {"--bins"}), 2,
                     "unknown option '--bins'\nTry 'copyhmm count --help'."},
        Refusal{"RepeatedOption", count_args("good.bam", "good.bam", "100", {"-o", "x"}), 2,
                     "option '--output' given twice"},
        Refusal{"MapqTooHigh",
                     count_args("good.bam", "good.bam", "100", {"--min-mapq", "256"}), 2,
                     "invalid '--min-mapq' value '256': must be an integer from 0 to 255"},
        Refusal{"BedTooFewFields",
                     count_args("good.bam", "good.bam", "100", {"--regions", "bad.bed"}), 1,
                     "regions file 'bad.bed', line 2: expected at least 3 tab-separated fields"},
        Refusal{"BedPastTheEnd",
                     count_args("good.bam", "good.bam", "100", {"--regions", "past.bed"}), 1,
                     "line 1: end 96 is past the end of chr2 (length 95)"},
        Refusal{"StaleIndex",
                count_args("stale.bam", "good.bam", "100", {"--regions", "ok.bed"}), 1,
                "sample BAM 'stale.bam' has an index older than the file ('stale.bam.bai'); "
                "re-create it with 'samtools index stale.bam'"},
        Refusal{"BedEmpty",
                count_args("good.bam", "good.bam", "100", {"--regions", "empty.bed"}), 1,
                "regions file 'empty.bed' holds no regions"},
        Refusal{"BedUnknownSequence",
                     count_args("good.bam", "good.bam", "100", {"--regions", "unknown.bed"}), 1,
                     "line 2: sequence 'chrX' is not in the BAM files"},
        Refusal{"OutputIsTheSample",
                {"count", "--sample", "good.bam", "--control", "good.bam", "--bin-size", "100",
                 "-o", "good.bam"},
                2, "the output 'good.bam' (--output) is the input 'good.bam' (--sample)"},
        Refusal{"OutputIsAPooledControl",
                {"count", "--sample", "good.bam", "--control", "good.bam", "--control",
                 "fewer.bam", "--bin-size", "100", "-o", "fewer.bam"},
                2, "the output 'fewer.bam' (--output) is the input 'fewer.bam' (--control)"},
        Refusal{"OutputIsTheControlByAnotherPath",
                {"count", "--sample", "good.bam", "--control", "fewer.bam", "--bin-size", "100",
                 "-o", "here/no/../fewer.bam"},
                2, "the output 'here/no/../fewer.bam' (--output) is the input 'fewer.bam' "
                   "(--control)"},
        Refusal{"OutputIsTheSamplesIndex",
                {"count", "--sample", "good.bam", "--control", "fewer.bam", "--bin-size", "100",
                 "-o", "good.bam.bai"},
                2, "the output 'good.bam.bai' (--output) is the input 'good.bam.bai' "
                   "(--sample's index)"},
        Refusal{"OutputIsAControlsIndexWithoutItsSuffix",
                {"count", "--sample", "good.bam", "--control", "fewer.bam", "--bin-size", "100",
                 "-o", "fewer.bai"},
                2, "the output 'fewer.bai' (--output) is the input 'fewer.bai' (--control's index)"},
        Refusal{"OnePipeTwice", count_args("pipe.bam", "pipe.bam", "100"), 2,
                "'pipe.bam' (--sample) and 'pipe.bam' (--control) are one stream, which can be "
                "read only once"},
        Refusal{"OutputLinksToTheRegions",
                {"count", "--sample", "good.bam", "--control", "good.bam", "--bin-size", "100",
                 "--regions", "past.bed", "-o", "link.bed"},
                2, "the output 'link.bed' (--output) is the input 'past.bed' (--regions)"},
        Refusal{"OutputDirectoryMissing",
                     {"count", "--sample", "good.bam", "--control", "good.bam", "--bin-size",
                      "100", "-o", "no/such/dir/out.tsv"},
                     1, "cannot create output file 'no/such/dir/out.tsv'"}),
    [](const auto &info) { return std::string(info.param.name); });

// Stopped while it counts a sample that arrives through a named pipe: no partial table is left
// and the exit status is 128 + the signal.
TEST(CountCommand, InterruptedLeavesNoPartialTable) {
    ScratchDir dir;
    const std::string many = many_reads();
    const std::string bam = read_file(make_bam(dir, "many", many, false));
    // Half of the file, without the closing marker, is enough to get the count going but not to
    // finish it.
    write_file(dir.file("head.bam"), bam.substr(0, bam.size() / 2));
    ASSERT_EQ(::mkfifo(dir.file("feed.bam").c_str(), 0600), 0);
    // Taken once the inputs and the pipe exist, so any later difference comes from the program.
    const auto before = dir.listing();
    // The first half of the file, then a writer that stays open without sending more.
    const cli_test::PipeFeeder feeder(dir, "(cat head.bam; sleep 60) > feed.bam");
    ASSERT_TRUE(feeder.started());
    const pid_t pid = cli_test::start_copyhmm(dir, {"count", "--sample", "feed.bam", "--control",
                                                    "many.bam", "--bin-size", "100", "-o",
                                                    "out.tsv", "--quiet"});
    ASSERT_GT(pid, 0);
    // The signal must come after the temporary table was created, or there would be nothing to
    // clean up. A failed wait does not end the test here, so the program is still stopped and
    // collected.
    EXPECT_TRUE(cli_test::wait_for_file(dir, "out.tsv.tmp.")) << "the count did not start";
    ::kill(pid, SIGTERM);
    // Waits here and not through wait_for_exit, which turns a death by signal into -1; the raw
    // status lets the message name the signal.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 128 + 15 = 143, an exit of the program's own after it caught the signal.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    // Neither out.tsv nor its temporary file may remain.
    EXPECT_EQ(dir.listing(), before);
}

// '-o -' writes the table to standard output, the bytes it writes to a file; a descriptor
// the shell opened with >> is appended to, not written over.
TEST(CountCommand, WritesToStandardOutputWhereItStands) {
    ScratchDir dir;
    make_bam(dir, "many", many_reads(), false);
    // Ends with -o, so each run below adds its own target as the last word. One BAM file serves as
    // both sample and control, which a regular file allows and a pipe does not.
    const std::vector<std::string> args = {"count", "--sample", "many.bam", "--control",
                                           "many.bam", "--bin-size", "100", "--quiet", "-o"};
    std::vector<std::string> to_file = args, to_stdout = args;
    to_file.push_back("file.tsv");
    to_stdout.push_back("-");
    ASSERT_EQ(run_copyhmm(dir, to_file).status, 0);
    const auto r = run_copyhmm(dir, to_stdout);
    ASSERT_EQ(r.status, 0) << r.err;
    // --quiet is given, and the table is compared byte for byte, so nothing else may be printed to
    // standard output.
    EXPECT_EQ(r.out, read_file(dir.file("file.tsv")));
    // This line shows whether the program appends: replacing or truncating the file would lose it.
    write_file(dir.file("log.tsv"), "earlier\n");
    std::vector<std::string> appended = args;
    appended.push_back("/dev/fd/3");
    // The shell opens descriptor 3 after changing into the directory, and the program inherits it.
    // The target is then a descriptor that is already open, not a file to be created and moved
    // into place.
    const auto a = run_copyhmm(dir, appended, "exec 3>>log.tsv; ");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(read_file(dir.file("log.tsv")), "earlier\n" + read_file(dir.file("file.tsv")));
}

TEST(CountCommand, HelpAndVersionGoToStandardOutput) {
    ScratchDir dir;
    const auto help = run_copyhmm(dir, {"count", "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the usage line.
    EXPECT_EQ(help.out.rfind("usage: copyhmm count --sample S.bam", 0), 0u) << help.out;
    const auto version = run_copyhmm(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro is joined to its neighbours as adjacent literals, so it must expand to a string
    // literal.
    EXPECT_EQ(version.out, "copyhmm " COPYHMM_VERSION "\n");
    // An unknown command is a fault in the command line: status 2, with the message on standard
    // error and not on standard output like the help.
    const auto none = run_copyhmm(dir, {"tally"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("unknown command 'tally'"), std::string::npos);
}

}  // namespace
