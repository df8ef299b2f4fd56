// copyhmm count --reference and --mappability: each window's G+C share, N share and mean
// mappability against values worked out by hand on a small FASTA file and track, the table
// that segment then reads, and every way the reference and the track are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace {

using cli_test::make_bam;
using cli_test::make_fasta;
using cli_test::read_file;
using cli_test::Refusal;
using cli_test::run_copyhmm;
using cli_test::ScratchDir;
using cli_test::write_file;

// Everything built here leans on these two lengths: count compares them with the reference, so a
// FASTA meant to be accepted must hold exactly 250 and 95 bases.
const char *const kHeader = cli_test::kTwoReferenceHeader;  // chr1 of 250 bases, chr2 of 95

// FASTA text of the sequences, wrapped at 60 bases a line as samtools faidx expects.
std::string fasta(const std::vector<std::pair<std::string, std::string>> &sequences) {
    std::string text;
    for (const auto &[name, bases] : sequences) {
        // The text after the first space is not part of the name: the tables and messages below
        // say chr1, not the whole header line.
        text += ">" + name + " some description\n";
        // substr stops at the end of the string, so the last line may be short: 250 bases give
        // four lines of 60 and one of 10.
        for (std::size_t i = 0; i < bases.size(); i += 60) text += bases.substr(i, 60) + "\n";
    }
    return text;
}

// The unit is joined times over; zero or a negative number gives an empty string.
std::string repeated(const std::string &unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += unit;
    return s;
}

// With --bin-size 100: chr1 [0,100) holds 30 G/C (either case), 10 N and 60 A/T; [100,200)
// only N; [200,250) 20 G/C, 20 A/T and 10 other IUPAC letters. chr2 [0,95) is ACGT 23 times
// and AAC: 47 G/C of 95.
const std::string kChr1 = repeated("GCgc", 7) + "GC" + "NNNNNnnnnn" + repeated("at", 30) +
                          repeated("N", 60) + repeated("n", 40) + repeated("ggcc", 5) +
                          repeated("AT", 10) + "RYKMSWBDHV";
const std::string kChr2 = repeated("ACGT", 23) + "AAC";

// A read at every fifth base of both sequences: every window of 25 bases has 5.
std::string reads() {
    // Positions are 1-based in SAM, so the reads start at the 0-based bases 0, 5, 10 and so on.
    // That makes 50 reads on chr1 and 19 on chr2, and a window of 100 bases holds 20. They are
    // written in coordinate order, as the header declares.
    std::string sam = kHeader;
    // The number runs on from chr1 to chr2, so no two reads share a name.
    int n = 0;
    for (const auto &[chrom, length] : {std::pair<const char *, int>{"chr1", 250}, {"chr2", 95}})
        for (int pos = 1; pos <= length; pos += 5)
            sam += "r" + std::to_string(++n) + "\t0\t" + chrom + "\t" + std::to_string(pos) +
                   "\t60\t1M\t*\t0\t0\tA\t*\n";
    return sam;
}

// chr1 [0,50) 1, [50,60) 0.5, [80,120) 0.25: window [0,100) is covered on 80 bases with the
// score sum 50 + 5 + 5 = 60, a mean of 0.75; [100,200) on 20 bases, 0.25; the rest not at all.
const char *const kTrack =
    "track type=bedGraph name=mappability\n"
    "# k100\n"
    "chr1\t0\t50\t1\n"
    "chr1\t50\t60\t0.5\tignored\n"
    "chrUn_1\t0\t10\t1\n"
    "chr1\t80\t120\t0.25\n";

// Each test gets a new directory holding two BAM files, an indexed reference and a track, runs
// count through the helper, then compares out.tsv with text worked out by hand. Sample and control
// come from the same reads, so their two columns are equal and the covariate columns are what the
// tests vary.
class CountCovariates : public ::testing::Test {
protected:
    void SetUp() override {
        // The sequences are glued together from pieces, and one base too many would shift the
        // windows after it. A failed assertion here keeps the test body from running on wrong
        // data.
        ASSERT_EQ(kChr1.size(), 250u);
        ASSERT_EQ(kChr2.size(), 95u);
        // Neither BAM file gets an index, and the runs below, the one with regions included, must
        // succeed without it.
        make_bam(dir, "sample", reads(), false);
        make_bam(dir, "control", reads(), false);
        make_fasta(dir, "ref", fasta({{"chr1", kChr1}, {"chr2", kChr2}}), true);
        write_file(dir.file("map.bedgraph"), kTrack);
    }
    // Each call writes the same out.tsv, so a test that counts twice must read the first table
    // before the second run replaces it.
    cli_test::RunResult count(const std::string &bin, std::vector<std::string> extra) {
        std::vector<std::string> args = {"count",   "--sample", "sample.bam", "--control",
                                         "control.bam", "--bin-size", bin, "-o", "out.tsv",
                                         "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_copyhmm(dir, args);
    }
    ScratchDir dir;
};

// The G+C share is taken over A, C, G and T alone: 30 of 90 in the first window, not 30 of 100.
// With no such base it is NA. The N share is over the whole window and takes in the other IUPAC
// letters: 10 of 50 in the last window of chr1.
TEST_F(CountCovariates, GcAndNShareOfEachWindowFromTheReference) {
    const auto r = count("100", {"--reference", "ref.fa"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\tgc\tn_fraction\n"
              "chr1\t0\t100\t20\t20\t0.3333333333333333\t0.1\n"
              "chr1\t100\t200\t20\t20\tNA\t1\n"
              "chr1\t200\t250\t10\t10\t0.5\t0.2\n"
              "chr2\t0\t95\t19\t19\t0.49473684210526314\t0\n");
}

// The options come in the other order than the columns, which must not change. Bases without a
// score are left out of the mean instead of counting as 0: [100,200) has 20 bases at 0.25 and
// keeps 0.25, and a window with no scored base is NA. The track's chrUn_1 line, on a sequence the
// BAM files lack, is passed over.
TEST_F(CountCovariates, MappabilityIsTheMeanOverTheCoveredBases) {
    const auto r = count("100", {"--mappability", "map.bedgraph", "--reference", "ref.fa"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\tgc\tn_fraction\tmappability\n"
              "chr1\t0\t100\t20\t20\t0.3333333333333333\t0.1\t0.75\n"
              "chr1\t100\t200\t20\t20\tNA\t1\t0.25\n"
              "chr1\t200\t250\t10\t10\t0.5\t0.2\tNA\n"
              "chr2\t0\t95\t19\t19\t0.49473684210526314\t0\tNA\n");
    const auto noted = count("100", {"--mappability", "map.bedgraph"});
    ASSERT_EQ(noted.status, 0) << noted.err;
    // Those 47 characters are the header with its line break and the first chr1, enough to show
    // that without a reference neither gc nor n_fraction is written.
    EXPECT_EQ(read_file(dir.file("out.tsv")).substr(0, 47),
              "chrom\tstart\tend\tsample\tcontrol\tmappability\nchr1");
}

// Windows read from pieces of the sequence: the same values whatever the bin size splits.
TEST_F(CountCovariates, SmallWindowsAndRegionsReadTheirOwnBases) {
    // The first region straddles base 100, where the A/T run ends and the N run begins, so a
    // window reading one base off would change its shares. A window of A/T alone has a G+C share
    // of 0, while one without A, C, G or T has NA. S, which stands for G or C, is not counted as
    // either.
    write_file(dir.file("regions.bed"), "chr1\t95\t105\nchr1\t240\t250\n");
    const auto r = count("5", {"--reference", "ref.fa", "--regions", "regions.bed"});
    ASSERT_EQ(r.status, 0) << r.err;
    // [95,100) is "atata"... the last five of 60 A/T; [100,105) N; [240,250) the IUPAC letters.
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\tgc\tn_fraction\n"
              "chr1\t95\t100\t1\t1\t0\t0\n"
              "chr1\t100\t105\t1\t1\tNA\t1\n"
              "chr1\t240\t245\t1\t1\tNA\t1\n"
              "chr1\t245\t250\t1\t1\tNA\t1\n");
}

// The table count writes is a table segment reads: the columns come back after control.
TEST_F(CountCovariates, SegmentCarriesTheColumnsIntoItsWindows) {
    // The 25-base table stays in out.tsv, which is the input of the segment run below; a failed
    // count must stop the test here.
    ASSERT_EQ(count("25", {"--reference", "ref.fa", "--mappability", "map.bedgraph"}).status, 0);
    const auto r = run_copyhmm(dir, {"segment", "out.tsv", "-o", "seg", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string windows = read_file(dir.file("seg.windows.tsv"));
    // The whole header line is compared, so a column that is added, lost or moved fails.
    EXPECT_EQ(windows.substr(0, windows.find('\n')),
              "chrom\tstart\tend\tsample\tcontrol\tgc\tn_fraction\tmappability\tstate"
              "\tcopy_ratio\tcopy_number\tlog2_ratio\tposterior");
    // [25,50): 5 G/C, 10 N, 10 A/T; covered by the score 1 alone. Written as the other reals
    // of windows.tsv are, in 17 significant digits.
    EXPECT_NE(windows.find("\nchr1\t25\t50\t5\t5\t0.33333333333333331\t0.40000000000000002\t1\t"),
              std::string::npos)
        << windows;
}

// One parameter is one faulty input. The body builds the complete set of files for each case in a
// directory of its own, so cases share nothing and can run alone or in any order.
class CovariatesRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(CovariatesRefused, WithItsStatusAndMessageAndNoOutput) {
    ScratchDir dir;
    // A header without reads is enough, because the refusals turn on sequence names and lengths
    // and on the files given with the options.
    make_bam(dir, "good", kHeader, false);
    make_fasta(dir, "ref", fasta({{"chr1", kChr1}, {"chr2", kChr2}}), true);
    make_fasta(dir, "unindexed", fasta({{"chr1", kChr1}, {"chr2", kChr2}}), false);
    make_fasta(dir, "no_chr2", fasta({{"chr1", kChr1}}), true);
    make_fasta(dir, "longer", fasta({{"chr1", kChr1}, {"chr2", kChr2 + "A"}}), true);
    make_fasta(dir, "extra", fasta({{"chr1", kChr1}, {"chrM", "ACGT"}, {"chr2", kChr2}}), true);
    make_fasta(dir, "stale", fasta({{"chr1", kChr1}, {"chr2", kChr2}}), true);
    const auto fasta_time = std::filesystem::last_write_time(dir.file("stale.fa"));
    // The index was made after the FASTA file, so its time is set back to one hour before the
    // file's. Setting the time avoids waiting and does not depend on how finely the file system
    // keeps times.
    std::filesystem::last_write_time(dir.file("stale.fa.fai"), fasta_time - std::chrono::hours(1));
    // chr2 stands between the two chr1 intervals, so the expected message needs the last chr1
    // start and its line to be remembered across another sequence.
    write_file(dir.file("unsorted.bg"), "chr1\t50\t60\t1\nchr2\t0\t10\t1\nchr1\t0\t10\t1\n");
    // The second interval starts at 50, before the first ends at 60. Intervals that merely touch
    // are accepted, as in kTrack, where one ends and the next starts at 50.
    write_file(dir.file("overlap.bg"), "chr1\t0\t60\t1\nchr1\t50\t70\t1\n");
    write_file(dir.file("score.bg"), "chr1\t0\t60\t1.5\n");
    write_file(dir.file("word.bg"), "chr1\t0\t60\thigh\n");
    write_file(dir.file("bed3.bg"), "chr1\t0\t60\n");
    // The start lies inside chr2 and the end is one base past its 95.
    write_file(dir.file("past.bg"), "chr2\t90\t96\t1\n");
    // These lines are well formed; the refusal comes from no name matching. One unknown name among
    // known ones is accepted, as chrUn_1 shows.
    write_file(dir.file("other_names.bg"), "1\t0\t60\t1\n2\t0\t60\t1\n");
    // This comes last because the check looks for files left behind, so the inputs must already be
    // in place.
    cli_test::expect_refused(dir, GetParam());
}

// The file names are relative because the program runs inside the scratch directory. The extra
// words go after the complete command, so each case states just what makes it fail.
std::vector<std::string> count_with(std::vector<std::string> extra) {
    std::vector<std::string> a = {"count", "--sample", "good.bam", "--control", "good.bam",
                                  "--bin-size", "100", "-o", "out.tsv"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Bad or missing input files end with status 1. Each message is a part of what is printed, so some
// cases leave out its beginning. The case name becomes part of the test name, so it must be unique
// and made of letters, digits or underscores. absent.fa and absent.bg are never created.
INSTANTIATE_TEST_SUITE_P(
    Cases, CovariatesRefused,
    ::testing::Values(
        Refusal{"ReferenceMissing", count_with({"--reference", "absent.fa"}), 1,
                "copyhmm count: cannot open reference 'absent.fa': No such file or directory"},
        Refusal{"IndexMissing", count_with({"--reference", "unindexed.fa"}), 1,
                "reference 'unindexed.fa' has no index ('unindexed.fa.fai'); make it with "
                "'samtools faidx unindexed.fa'"},
        Refusal{"IndexOlderThanTheFile", count_with({"--reference", "stale.fa"}), 1,
                "reference 'stale.fa' has an index older than the file ('stale.fa.fai'); "
                "re-create it with 'samtools faidx stale.fa'"},
        Refusal{"SequenceMissing", count_with({"--reference", "no_chr2.fa"}), 1,
                "reference 'no_chr2.fa' does not match the BAM files: it has no sequence chr2"},
        Refusal{"OtherLength", count_with({"--reference", "longer.fa"}), 1,
                "reference 'longer.fa' does not match the BAM files: chr2 has 96 bases in the "
                "reference, 95 in the BAM files"},
        Refusal{"SequenceNotInTheBamFiles", count_with({"--reference", "extra.fa"}), 1,
                "reference 'extra.fa' does not match the BAM files: the BAM files have no "
                "sequence chrM"},
        Refusal{"TrackUnsorted", count_with({"--mappability", "unsorted.bg"}), 1,
                "mappability track 'unsorted.bg', line 3: the intervals of chr1 are not sorted: "
                "start 0 comes after start 50 (line 1)"},
        Refusal{"TrackOverlapping", count_with({"--mappability", "overlap.bg"}), 1,
                "mappability track 'overlap.bg', line 2: the interval overlaps the one before "
                "on chr1 (line 1, ending at 60)"},
        Refusal{"ScoreAboveOne", count_with({"--mappability", "score.bg"}), 1,
                "mappability track 'score.bg', line 1: score '1.5' is not a number from 0 to 1"},
        Refusal{"ScoreAWord", count_with({"--mappability", "word.bg"}), 1,
                "line 1: score 'high' is not a number from 0 to 1"},
        Refusal{"NoScore", count_with({"--mappability", "bed3.bg"}), 1,
                "mappability track 'bed3.bg', line 1: expected at least 4 tab-separated fields "
                "(chrom, start, end, score), found 3"},
        Refusal{"PastTheEnd", count_with({"--mappability", "past.bg"}), 1,
                "line 1: end 96 is past the end of chr2 (length 95)"},
        Refusal{"OtherSequenceNames", count_with({"--mappability", "other_names.bg"}), 1,
                "mappability track 'other_names.bg' has no interval on a sequence of the BAM "
                "files"},
        Refusal{"TrackMissing", count_with({"--mappability", "absent.bg"}), 1,
                "cannot open mappability track 'absent.bg'"}),
    [](const auto &info) { return std::string(info.param.name); });

// Writing the table over the reference or its index would destroy an input, so the command line
// itself is refused, with status 2 instead of 1.
TEST(CountCovariatesOutput, MayNotReplaceTheReferenceOrItsIndex) {
    ScratchDir dir;
    make_bam(dir, "good", kHeader, false);
    make_fasta(dir, "ref", fasta({{"chr1", kChr1}, {"chr2", kChr2}}), true);
    for (const char *output : {"ref.fa", "ref.fa.fai"}) {
        const Refusal r{output,
                        {"count", "--sample", "good.bam", "--control", "good.bam", "--bin-size",
                         "100", "--reference", "ref.fa", "-o", output},
                        2,
                        ""};
        cli_test::expect_refused(dir, r);
        // The expected text depends on the output name and is put together here, so the program is
        // run a second time to look at its message.
        const auto got = run_copyhmm(dir, r.args);
        EXPECT_NE(got.err.find(std::string("the output '") + output + "' (--output) is the input"),
                  std::string::npos)
            << got.err;
    }
}

}  // namespace
