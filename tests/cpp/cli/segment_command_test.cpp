// copyhmm segment: from BAM files through count to segments, the same results on any number
// of threads, and every refusal with its status, message and no output left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "output/temporaries.h"

namespace {

using cli_test::make_bam;
using cli_test::Refusal;
using cli_test::read_file;
using cli_test::run_copyhmm;
using cli_test::ScratchDir;
using cli_test::write_file;

// Reads per 1000-base bin: about 40 with a deterministic spread of +-5, and 1.5 times as many
// in the sample over chr1's bins 10 to 19 (a gain of one copy).
int reads_in_bin(bool sample, const std::string &chrom, int bin) {
    // The remainder runs from 0 to 10, so base stays between 35 and 45. The offset of 3 gives the
    // sample another pattern than the control: in bin 10 the sample has 73 % 11 = 7, hence 42
    // reads, and the control 70 % 11 = 4, hence 39.
    const int base = 40 + (bin * 7 + (sample ? 3 : 0)) % 11 - 5;
    // The range is half open: bins 10 to 19 are gained and bin 20 is back at the base count. The
    // expected states and segment bounds of the first test depend on these two limits.
    const bool gained = sample && chrom == "chr1" && bin >= 10 && bin < 20;
    // Multiplying before dividing keeps the factor 1.5 in whole numbers: 42 becomes 63, and 43
    // becomes 64 as the half is cut off. Writing 3 / 2 first would give 1 and no gain at all.
    return gained ? base * 3 / 2 : base;
}

// Builds the SAM text in coordinate order, as its header declares: chromosomes in header order,
// bins ascending, and reads ascending within each bin. The sample is indexed after conversion,
// which needs that order.
std::string simulated_sam(bool sample) {
    // The bin counts must agree with the LN lengths in the header at 1000 bases a bin: 30 bins for
    // 30000 and 20 for 20000. A change to one needs the other, and the expected string of 50
    // states as well.
    const struct {
        const char *name;
        int bins;
    } chroms[] = {{"chr1", 30}, {"chr2", 20}};
    std::string sam = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:30000\n@SQ\tSN:chr2\tLN:20000\n";
    // The counter runs on across bins and chromosomes, so each read has its own name within the
    // file.
    int id = 0;
    for (const auto &c : chroms) {
        for (int bin = 0; bin < c.bins; ++bin) {
            const int n = reads_in_bin(sample, c.name, bin);
            // Spreads the n reads evenly and keeps each one inside its bin, so that a window's
            // count is exactly n. With n = 63 the step is 1000 / 63 = 15, the last read starts at
            // base 62 * 15 + 1 = 931 of the bin and ends at 940. The + 1 is there because SAM
            // positions are 1-based. n is at least 35, so the division never meets zero.
            for (int j = 0; j < n; ++j)
                sam += "r" + std::to_string(id++) + "\t0\t" + c.name + "\t" +
                       std::to_string(bin * 1000 + j * (1000 / n) + 1) +
                       "\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";
        }
    }
    return sam;
}

// The state column of the windows table, one character per window.
std::string states_of(const std::string &windows_tsv) {
    // Takes only the first character of the state, so a state must be a single digit to be told
    // apart from others, and a window marked NA shows up as N.
    std::string states;
    // Starts after the header line.
    std::size_t at = windows_tsv.find('\n') + 1;
    while (at < windows_tsv.size()) {
        // Each row, the last included, must end in a newline: the next row is looked for just
        // after it, and the loop ends when that position reaches the end of the text.
        const std::size_t end = windows_tsv.find('\n', at);
        std::size_t field = at;
        // Each pass steps over one tab, so five passes land on the first character of the sixth
        // column, after chrom, start, end and the two counts.
        for (int f = 0; f < 5; ++f) field = windows_tsv.find('\t', field) + 1;
        states += windows_tsv[field];
        at = end + 1;
    }
    return states;
}

// Runs the whole path once, from reads to a count table, then segments that one table under each
// model with one and with two threads. The simulated gain gives a known answer for the first run,
// and the second run is held to the first byte for byte.
TEST(SegmentCommand, FromBamFilesToSegmentsTheSameOnAnyNumberOfThreads) {
    ScratchDir dir;
    // Only the sample gets an index, so count is also run here on an indexed and an unindexed file
    // together.
    make_bam(dir, "tumour", simulated_sam(true), true);
    make_bam(dir, "normal", simulated_sam(false), false);
    const auto counted = run_copyhmm(dir, {"count", "--sample", "tumour.bam", "--control",
                                           "normal.bam", "--bin-size", "1000", "-o", "counts.tsv"});
    ASSERT_EQ(counted.status, 0) << counted.err;

    // Both models write to the same names, so whatever is checked about a model has to be read
    // inside its own pass, before the next one overwrites it.
    for (const std::string model : {"ratio", "specified"}) {
        SCOPED_TRACE(model);
        const auto one = run_copyhmm(dir, {"segment", "counts.tsv", "--model", model, "--threads",
                                           "1", "--trace-log", "one.trace", "-o", "one"});
        ASSERT_EQ(one.status, 0) << one.err;
        // The ID column otherwise follows the output prefix, as the first run's rows show. Passing
        // --id one makes the second run's rows carry the same ID, without which the comparison
        // below would fail for a reason unrelated to threads.
        const auto two =
            run_copyhmm(dir, {"segment", "counts.tsv", "--model", model, "--threads", "2",
                              "--trace-log", "two.trace", "-o", "two", "--id", "one", "--quiet"});
        ASSERT_EQ(two.status, 0) << two.err;
        EXPECT_EQ(one.out, "") << "standard output is kept clean";
        EXPECT_EQ(two.out, "");
        EXPECT_EQ(two.err, "") << "--quiet";
        EXPECT_NE(one.err.find("copyhmm segment: chr1: 30 windows, "), std::string::npos)
            << one.err;
        EXPECT_EQ(one.err.find("done."), std::string::npos) << "the entry point's closing note";

        const std::string seg = read_file(dir.file("one.segments.seg"));
        // One string covers both chromosomes: chr1 gives ten normal windows, ten gained and ten
        // normal, and the twenty of chr2 follow, so the last run of 1s is 10 + 20 = 30 long.
        EXPECT_EQ(states_of(read_file(dir.file("one.windows.tsv"))),
                  std::string(10, '1') + std::string(10, '2') + std::string(30, '1'));
        EXPECT_EQ(seg.substr(0, seg.find('\n')),
                  "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean");
        // Bins 10 to 19 of 1000 bases give the bounds 10000 and 20000 and 10 windows. The mean is
        // left out of the match because its value depends on the model.
        EXPECT_NE(seg.find("\none\tchr1\t10000\t20000\t10\t"), std::string::npos) << seg;
        if (model == "specified") {
            // The trace log holds both chromosomes' calls, chr1's first.
            const std::string trace = read_file(dir.file("one.trace"));
            // Searching from offset 1 steps over a marker at the very start of the log and so
            // finds the next one. No further marker may follow it, which leaves one for each of
            // the two chromosomes.
            const std::size_t second = trace.find("sample_vec is: ", 1);
            ASSERT_NE(second, std::string::npos);
            EXPECT_EQ(trace.find("sample_vec is: ", second + 1), std::string::npos);
        }

        for (const char *suffix :
             {".segments.seg", ".segments.tsv", ".windows.tsv", ".params.tsv", ".trace"}) {
            const std::string a = read_file(dir.file(std::string("one") + suffix));
            const std::string b = read_file(dir.file(std::string("two") + suffix));
            // Two empty files would compare equal, so the content is required first.
            EXPECT_FALSE(a.empty()) << suffix;
            // Comparing inside EXPECT_TRUE keeps a failure short, whereas EXPECT_EQ would print
            // both files in full.
            EXPECT_TRUE(a == b) << suffix << " differs between 1 and 2 threads";
        }
    }
}

TEST(SegmentCommand, DropsWindowsWithBothCountsZeroAndGivesThemNoState) {
    ScratchDir dir;
    std::string table = "chrom\tstart\tend\tsample\tcontrol\n";
    for (int i = 0; i < 40; ++i) {
        // Windows 3 and 4 lie inside the chromosome, with counted windows on both sides, so the
        // test also shows whether a gap splits a segment.
        const bool empty = i == 3 || i == 4;
        // The control varies from 35 to 45 and the sample is always 2 above it, so one state is
        // expected throughout, and one segment.
        const int c = 40 + (i * 7) % 11 - 5;
        table += "chr7\t" + std::to_string(i * 100) + "\t" + std::to_string(i * 100 + 100) + "\t" +
                 (empty ? "0\t0" : std::to_string(c + 2) + "\t" + std::to_string(c)) + "\n";
    }
    write_file(dir.file("t.tsv"), table);
    const auto r = run_copyhmm(dir, {"segment", "t.tsv", "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The progress notes start before the plan, count the chromosome's windows and those
    // fitted, and the library's own "done. " stays out of them.
    EXPECT_EQ(r.err.find("copyhmm segment: 40 windows on 1 chromosome read; planning the fits, "
                         "estimating c0 and purity\ncopyhmm segment: 40 windows on 1 chromosome, "),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("copyhmm segment: chr7: 40 windows, 38 with reads, "), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("done."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wrote 1 segment to out.segments.seg\n"), std::string::npos) << r.err;
    const std::string windows = read_file(dir.file("out.windows.tsv"));
    // The dropped window keeps its row and its zero counts. Only the columns derived from the fit
    // become NA, so the table still has a row for each input window.
    EXPECT_NE(windows.find("\nchr7\t300\t400\t0\t0\tNA\tNA\tNA\tNA\tNA\n"), std::string::npos);
    EXPECT_EQ(states_of(windows), std::string(3, '1') + "NN" + std::string(35, '1'));
    const std::string params = read_file(dir.file("out.params.tsv"));
    // The first 11 characters of the first data row are exactly the name, the 40 windows read and
    // the 38 fitted, with their tabs. The fitted values after them are not compared.
    EXPECT_EQ(params.substr(params.find('\n') + 1, 11), "chr7\t40\t38\t");
    // The segment runs from 0 to 4000, straight across the two empty windows, but its window count
    // is 38: they neither break it nor add to it.
    EXPECT_NE(read_file(dir.file("out.segments.seg")).find("\tchr7\t0\t4000\t38\t"),
              std::string::npos);
}

// '-' reads the table from standard input, with the same outputs as from its file.
TEST(SegmentCommand, ReadsTheTableFromStandardInputAsFromItsFile) {
    ScratchDir dir;
    std::string table = "chrom\tstart\tend\tsample\tcontrol\n";
    // The sample goes from 40 to 46 reads in the first half to 80 to 84 in the second, against a
    // control of 41 to 43, so the outputs being compared hold a real change of level.
    for (int i = 0; i < 60; ++i)
        table += "chr2\t" + std::to_string(i * 100) + "\t" + std::to_string(i * 100 + 100) + "\t" +
                 std::to_string(i < 30 ? 40 + i % 7 : 80 + i % 5) + "\t" + std::to_string(41 + i % 3) +
                 "\n";
    write_file(dir.file("t.tsv"), table);
    ASSERT_EQ(run_copyhmm(dir, {"segment", "t.tsv", "-o", "file", "--quiet"}).status, 0);
    // The second run needs a prefix of its own so as not to overwrite the first, and --id file so
    // that the ID columns still agree. The last argument is shell text put before the command,
    // here the pipe that feeds it.
    const auto r = run_copyhmm(dir, {"segment", "-", "-o", "file2", "--id", "file", "--quiet"},
                               "cat t.tsv | ");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *suffix : {".segments.seg", ".segments.tsv", ".windows.tsv", ".params.tsv"})
        EXPECT_EQ(read_file(dir.file(std::string("file2") + suffix)),
                  read_file(dir.file(std::string("file") + suffix)))
            << suffix;
    // The doubled backslashes leave \t and \n in the shell text for printf to expand. With no file
    // name to report, the message must name standard input and still give the line.
    const auto bad = run_copyhmm(dir, {"segment", "-", "-o", "x"}, "printf 'chrom\\tstart\\n' | ");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("standard input, line 1: the header lacks the columns"),
              std::string::npos)
        << bad.err;
}

class SegmentRefuses : public ::testing::TestWithParam<Refusal> {};

// Every case gets a new folder with all the input tables in it, so a case is only its arguments
// and expected refusal, and the cases can run in any order.
TEST_P(SegmentRefuses, WithItsStatusAndMessageAndNoOutput) {
    ScratchDir dir;
    const std::string head = "chrom\tstart\tend\tsample\tcontrol\n";
    write_file(dir.file("good.tsv"), head + "chr1\t0\t100\t5\t4\nchr1\t100\t200\t6\t5\n");
    write_file(dir.file("short.tsv"), head + "chr1\t0\t100\t5\t4\nchr1\t100\t200\t6\n");
    write_file(dir.file("word.tsv"), head + "chr1\t0\t100\t5\t4\nchr1\t100\t200\tsix\t5\n");
    write_file(dir.file("zeros.tsv"), head + "chr1\t0\t100\t0\t0\nchr1\t100\t200\t0\t0\n");
    // This is the name that the prefix good gives to one of the outputs, so segmenting it with -o
    // good would overwrite the input.
    write_file(dir.file("good.segments.tsv"), head + "chr1\t0\t100\t5\t4\n");
    // Each window has a zero on one side only, so the table is not refused as empty, yet no window
    // has both counts positive to estimate c0 from.
    write_file(dir.file("one_sided.tsv"), head + "chr1\t0\t100\t3\t0\nchr1\t100\t200\t0\t2\n");
    cli_test::expect_refused(dir, GetParam());
}

// Status 2 goes with what the command line alone gets wrong, clashes between named files included,
// and status 1 with files that cannot be opened or created and tables that cannot be used. The
// case with ./out.windows.tsv shows that clashes are found even when the two spellings of a path
// differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentRefuses,
    ::testing::Values(
        Refusal{"MissingTable", {"segment", "absent.tsv", "-o", "out"}, 1,
                       "copyhmm segment: absent.tsv: cannot open the file: No such file or "
                       "directory"},
        Refusal{"WrongFieldCount", {"segment", "short.tsv", "-o", "out"}, 1,
                       "short.tsv, line 3: 4 tab-separated fields where the rows have 5"},
        Refusal{"BadNumber", {"segment", "word.tsv", "-o", "out"}, 1,
                       "word.tsv, line 3, column 'sample': 'six' is not a whole count"},
        Refusal{"NothingToSegment", {"segment", "zeros.tsv", "-o", "out"}, 1,
                       "every window has sample and control counts 0"},
        Refusal{"NoC0Estimate",
                       {"segment", "one_sided.tsv", "-o", "out", "--model", "specified"}, 1,
                       "c0 cannot be estimated: no window has both counts positive"},
        Refusal{"TraceLogNowhere",
                       {"segment", "good.tsv", "-o", "out", "--trace-log", "no/dir/t.log"}, 1,
                       "cannot create output file 'no/dir/t.log'"},
        Refusal{"OutputNowhere", {"segment", "good.tsv", "-o", "no/dir/out"}, 1,
                       "cannot create output file 'no/dir/out.segments.seg'"},
        Refusal{"TraceLogIsTheTable", {"segment", "good.tsv", "-o", "out", "--trace-log", "good.tsv"},
                2, "the output 'good.tsv' (--trace-log) is the input 'good.tsv' (the window table)"},
        Refusal{"TraceLogIsAnOutput",
                {"segment", "good.tsv", "-o", "out", "--trace-log", "./out.windows.tsv"}, 2,
                "the outputs 'out.windows.tsv' (--output) and './out.windows.tsv' (--trace-log) "
                "are the same file"},
        Refusal{"AnOutputIsTheTable", {"segment", "good.segments.tsv", "-o", "good"}, 2,
                "the output 'good.segments.tsv' (--output) is the input 'good.segments.tsv'"},
        Refusal{"OutputPrefixStandardOutput", {"segment", "good.tsv", "-o", "-"}, 2,
                "invalid '--output' value '-': segment writes six files named from a prefix"},
        Refusal{"OutputPrefixEmpty", {"segment", "good.tsv", "-o", ""}, 2,
                "invalid '--output' value '': must end with the outputs' name prefix"},
        Refusal{"OutputPrefixAFolder", {"segment", "good.tsv", "-o", "results/"}, 2,
                "invalid '--output' value 'results/': must end with the outputs' name prefix"},
        Refusal{"NoTable", {"segment", "-o", "out"}, 2,
                       "the window table to segment is required"},
        Refusal{"TwoTables", {"segment", "good.tsv", "good.tsv", "-o", "out"}, 2,
                       "one window table is segmented at a time"},
        Refusal{"NoOutput", {"segment", "good.tsv"}, 2, "option '--output' is required"},
        Refusal{"OneState", {"segment", "good.tsv", "-o", "out", "--states", "1"}, 2,
                       "invalid '--states' value: at least 2 states are needed"},
        Refusal{"NormalStateNotOne",
                       {"segment", "good.tsv", "-o", "out", "--states", "1,2,3"}, 2,
                       "the second state is the normal one"},
        Refusal{"NegativeState",
                       {"segment", "good.tsv", "-o", "out", "--states", "0.5,1,-2"}, 2,
                       "'-2' is not a non-negative number"},
        Refusal{"C0Zero", {"segment", "good.tsv", "-o", "out", "--c0", "0"}, 2,
                       "invalid '--c0' value '0': must be a positive number"},
        Refusal{"C0NotANumber", {"segment", "good.tsv", "-o", "out", "--c0", "nan"}, 2,
                       "invalid '--c0' value 'nan'"},
        Refusal{"ThreadsZero", {"segment", "good.tsv", "-o", "out", "--threads", "0"}, 2,
                       "invalid '--threads' value '0': must be an integer from 1 to 256"},
        Refusal{"ModelUnknown", {"segment", "good.tsv", "-o", "out", "--model", "poisson"}, 2,
                       "invalid '--model' value 'poisson': must be ratio or specified\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// A window table of one chromosome of n windows, the sample alternating around the control.
std::string long_chromosome(int n) {
    std::string table = "chrom\tstart\tend\tsample\tcontrol\n";
    // Windows touch each other and have both counts positive, at ratios of 1.2 and 0.8 in turn.
    // The positions are computed as int, so n has to stay below about 2.1 million; the largest
    // use, 300000, ends at 300,000,000.
    for (int i = 0; i < n; ++i)
        table += "chr1\t" + std::to_string(i * 1000) + "\t" + std::to_string(i * 1000 + 1000) +
                 (i % 2 ? "\t40\t50\n" : "\t60\t50\n");
    return table;
}

// A chromosome whose working set cannot fit under the memory limit, with a trace log: the
// program says so in its own words, and leaves neither a temporary file nor a trace folder,
// while the outputs of an earlier run stay as they were.
TEST(SegmentCommand, ExhaustedMemoryIsReportedAndLeavesNothingBehind) {
#ifdef COPYHMM_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime does not run under a memory limit";
#endif
    ScratchDir dir;
    write_file(dir.file("big.tsv"), long_chromosome(300000));
    write_file(dir.file("out.segments.seg"), "an earlier run\n");
    // Taken once all the inputs are written, so an equal listing afterwards means that no file was
    // added and none was removed. It holds names only, which is why the earlier output's content
    // is read separately.
    const auto before = dir.listing();
    // ulimit counts in KiB, and the shell hands its limit on to the program it starts. 80000 KiB
    // shared among 300000 windows is about 273 bytes each, before anything else the program needs.
    // The && keeps the program from running without the limit.
    const auto r = run_copyhmm(dir, {"segment", "big.tsv", "-o", "out", "--trace-log", "t.log"},
                               "ulimit -v 80000 && ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("copyhmm segment: out of memory segmenting chromosome chr1 (300000 "
                         "windows)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("calling exit()"), std::string::npos) << r.err;
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(read_file(dir.file("out.segments.seg")), "an earlier run\n");
}

// A run stopped by a signal while it fits: its temporary outputs and trace folder go, the outputs
// of an earlier run stay, and the exit status is 128 + the signal.
class SegmentInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(SegmentInterrupted, RemovesWhatItWasWritingAndExitsWith128PlusTheSignal) {
    ScratchDir dir;
    // The table must be long enough for the fit to be still running when the signal arrives. If
    // the run finished first, the status would not be the signal's and new outputs would be in the
    // folder.
    write_file(dir.file("big.tsv"), long_chromosome(60000));
    write_file(dir.file("out.segments.seg"), "an earlier run\n");
    const auto before = dir.listing();
    const pid_t pid = cli_test::start_copyhmm(
        dir, {"segment", "big.tsv", "-o", "out", "--trace-log", "t.log", "--quiet"});
    // This has to stop the test, not just record a failure: kill with a pid of 0 or -1 would
    // signal the test's own process group or every process it may signal.
    ASSERT_GT(pid, 0);
    // The trace folder is made after the temporary outputs, just before the fit starts.
    EXPECT_TRUE(cli_test::wait_for_file(dir, ".parts.")) << "the fit did not start";
    ::kill(pid, GetParam());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program must catch the signal, clean up and exit by itself. Dying from the signal's
    // default action would fail here, although a shell would report the same number for it.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // SIGINT gives 130, SIGTERM 143 and SIGHUP 129.
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(read_file(dir.file("out.segments.seg")), "an earlier run\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SegmentInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each has to be unique within the suite.
                             return std::string(info.param == SIGINT    ? "Interrupt"
                                                : info.param == SIGTERM ? "Terminate"
                                                                        : "HangUp");
                         });

// Stopped once a chromosome's trace part is being written: the part goes before its folder, so
// that the folder goes too.
TEST(SegmentCommand, InterruptedWhileATracePartIsWrittenLeavesNothingBehind) {
    ScratchDir dir;
    write_file(dir.file("big.tsv"), long_chromosome(60000));
    const auto before = dir.listing();
    const pid_t pid = cli_test::start_copyhmm(
        dir, {"segment", "big.tsv", "-o", "out", "--trace-log", "t.log", "--quiet"});
    ASSERT_GT(pid, 0);
    // Waits for a part file inside the folder and not just for the folder, since a folder that
    // still holds a file cannot be removed by a plain rmdir.
    EXPECT_TRUE(cli_test::wait_for_file_in_folder(dir, "t.log.parts.", "1.log"))
        << "the fit did not start";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(cli_test::wait_for_exit(pid), 128 + SIGTERM);
    EXPECT_EQ(dir.listing(), before);
}

// Outputs that are not regular files are written where they stand: the trace log into
// /dev/null (which stays the device, with no parts folder beside it), a table through a link
// into its target (the link kept); and the leftovers of a killed earlier run beside the
// outputs (a partial table, a trace-parts folder) are cleared.
TEST(SegmentCommand, WritesDevicesAndLinksWhereTheyStandAndClearsAKilledRunsLeftovers) {
    ScratchDir dir;
    std::string table = "chrom\tstart\tend\tsample\tcontrol\n";
    for (int i = 0; i < 50; ++i)
        table += "chr3\t" + std::to_string(i * 100) + "\t" + std::to_string(i * 100 + 100) + "\t" +
                 std::to_string(40 + i % 5) + "\t" + std::to_string(41 + i % 3) + "\n";
    write_file(dir.file("t.tsv"), table);
    // A child that ends at once supplies a process number known to belong to no running process,
    // for naming the leftovers of a dead run.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // could otherwise print the test output twice.
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child remains as a zombie and its number still counts as an
    // existing process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string stem = copyhmm::temporary_file_stem(dir.file("out.windows.tsv"));
    // Takes the 8-character host part out of a real temporary name, skipping the output's path and
    // the 5 characters of .tmp. after it. The leftovers must carry this machine's tag to look like
    // those of an earlier run here.
    const std::string host = stem.substr(dir.file("out.windows.tsv").size() + 5, 8);
    const std::string dead = std::to_string(child);
    write_file(dir.file("out.windows.tsv.tmp." + host + "." + dead + ".0"), "partial");
    ASSERT_EQ(::mkdir(dir.file("t.log.parts." + host + "." + dead + ".0").c_str(), 0700), 0);
    // A file inside makes the leftover folder non-empty, so clearing it means removing its
    // contents first.
    write_file(dir.file("t.log.parts." + host + "." + dead + ".0/1.log"), "part");
    // The target is relative to the link's own folder and does not exist yet, so the run has to
    // create real.seg through the link.
    std::filesystem::create_symlink("kept/real.seg", dir.file("out.segments.seg"));
    ASSERT_EQ(::mkdir(dir.file("kept").c_str(), 0755), 0);
    struct stat null_before, null_after;
    ASSERT_EQ(::stat("/dev/null", &null_before), 0);

    const auto r = run_copyhmm(dir, {"segment", "t.tsv", "-o", "out", "--trace-log", "/dev/null",
                                     "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::stat("/dev/null", &null_after), 0);
    EXPECT_TRUE(S_ISCHR(null_after.st_mode));
    // The device number shows that it is still the same device, not merely some character device
    // put in its place.
    EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);
    EXPECT_FALSE(std::filesystem::exists("/dev/null.parts." + host + ".0"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("out.segments.seg")));
    // rfind from position 0 can match only at the start, so this checks that the target begins
    // with the header.
    EXPECT_EQ(read_file(dir.file("kept/real.seg")).rfind("ID\tchrom", 0), 0u);
    // A second run writes the trace log's parts beside it and clears the first run's.
    const auto again = run_copyhmm(dir, {"segment", "t.tsv", "-o", "out", "--trace-log", "t.log",
                                         "--quiet"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The whole folder is listed: the six outputs, the trace log, the input and the link's target
    // folder. The partial table and both kinds of trace-parts folder must be gone, as any extra
    // name breaks the equality.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"kept", "out.bed", "out.params.tsv",
                                                       "out.segments.seg", "out.segments.tsv",
                                                       "out.vcf", "out.windows.tsv", "t.log",
                                                       "t.tsv"}));
}

TEST(SegmentCommand, HelpNamesTheOutputs) {
    ScratchDir dir;
    // Help is asked for without a table or an output, both otherwise required, and must still
    // succeed and print to standard output.
    const auto help = run_copyhmm(dir, {"segment", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("PREFIX.segments.seg"), std::string::npos) << help.out;
}

}  // namespace
