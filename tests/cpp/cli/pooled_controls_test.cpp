// copyhmm count with --control given more than once: the normals' reads pooled per window by
// --pool (summed, or the median of the depth-scaled normals over the whole genome), under the
// same filters for each file, and refused when a normal lists other references.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "panel/pooled_control.h"

namespace {

using cli_test::make_bam;
using cli_test::Refusal;
using cli_test::read_file;
using cli_test::run_copyhmm;
using cli_test::ScratchDir;
using cli_test::write_file;

const char *const kHeader = cli_test::kTwoReferenceHeader;

const char *const kTumourReads =
    "t1\t0\tchr1\t10\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "t2\t0\tchr1\t160\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "t3\t0\tchr2\t40\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";

// Each normal has reads that the filters drop (a duplicate, a low mapping quality), so that a
// pool that skipped the filters for one of its files would count too many.
const char *const kNormalA =
    "a1\t0\tchr1\t5\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "a2\t0\tchr1\t120\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "dup\t1024\tchr1\t121\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "a3\t0\tchr1\t230\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "a4\t0\tchr2\t1\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";
const char *const kNormalB =
    "b1\t0\tchr1\t6\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "b2\t0\tchr1\t7\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "low\t0\tchr1\t150\t5\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "b3\t0\tchr2\t50\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n"
    "b4\t0\tchr2\t90\t60\t5M\t*\t0\t0\tACGTA\t*\n";

// Reads of 10 bases at 1-based positions on chrom, named prefix1, prefix2, ...
std::string reads_at(const std::string &prefix, const std::string &chrom, std::vector<int> pos) {
    std::string sam;
    for (std::size_t k = 0; k < pos.size(); ++k)
        sam += prefix + std::to_string(k + 1) + "\t0\t" + chrom + "\t" + std::to_string(pos[k]) +
               "\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";
    return sam;
}

// 3, 3, 9 and 3 reads in the four windows of 100 bases: a depth of 3 (the 9 is outside the
// middle half), against 1 for normal A and 2 for normal B, whose windows hold 1, 1, 1, 1 and
// 2, 0, 0, 2.
const std::string kNormalC = reads_at("c", "chr1", {1, 2, 3, 101, 102, 103, 201, 202, 203, 204,
                                                    205, 206, 207, 208, 209}) +
                             reads_at("d", "chr2", {1, 2, 3});

struct Table {
    std::vector<std::string> keys;  // chrom, start, end and sample of each window
    std::vector<long> control;
};

Table read_table(const std::string &path) {
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "chrom\tstart\tend\tsample\tcontrol");
    Table t;
    while (std::getline(in, line)) {
        const std::size_t last_tab = line.rfind('\t');
        t.keys.push_back(line.substr(0, last_tab));
        t.control.push_back(std::stol(line.substr(last_tab + 1)));
    }
    return t;
}

struct PoolCase {
    const char *name;
    bool indexed;
    std::vector<std::string> extra;
};

void PrintTo(const PoolCase &c, std::ostream *os) { *os << c.name; }

class PooledControls : public ::testing::TestWithParam<PoolCase> {
protected:
    void SetUp() override {
        make_bam(dir, "tumour", std::string(kHeader) + kTumourReads, GetParam().indexed);
        make_bam(dir, "normal_a", std::string(kHeader) + kNormalA, GetParam().indexed);
        make_bam(dir, "normal_b", std::string(kHeader) + kNormalB, GetParam().indexed);
        make_bam(dir, "normal_c", std::string(kHeader) + kNormalC, GetParam().indexed);
        write_file(dir.file("targets.bed"), "chr1\t0\t130\nchr2\t30\t95\n");
    }
    Table count(std::vector<std::string> controls, const std::string &out,
                std::vector<std::string> pool = {}) {
        std::vector<std::string> args = {"count", "--sample", "tumour.bam", "--bin-size", "100",
                                         "-o", out, "--quiet"};
        for (const auto &c : controls) {
            args.push_back("--control");
            args.push_back(c);
        }
        args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
        args.insert(args.end(), pool.begin(), pool.end());
        const auto r = run_copyhmm(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_table(dir.file(out));
    }
    ScratchDir dir;
};

TEST_P(PooledControls, CountEqualsTheSumOfEachNormalCountedAlone) {
    const Table a = count({"normal_a.bam"}, "a.tsv");
    const Table b = count({"normal_b.bam"}, "b.tsv");
    const Table pooled = count({"normal_a.bam", "normal_b.bam"}, "pooled.tsv");
    ASSERT_EQ(pooled.keys, a.keys);
    ASSERT_EQ(pooled.keys, b.keys);
    ASSERT_FALSE(pooled.keys.empty());
    for (std::size_t i = 0; i < pooled.keys.size(); ++i)
        EXPECT_EQ(pooled.control[i], a.control[i] + b.control[i]) << pooled.keys[i];
}

TEST(PooledControlsByHand, WholeGenomeCounts) {
    ScratchDir dir;
    make_bam(dir, "tumour", std::string(kHeader) + kTumourReads, false);
    make_bam(dir, "normal_a", std::string(kHeader) + kNormalA, false);
    make_bam(dir, "normal_b", std::string(kHeader) + kNormalB, false);
    const auto r = run_copyhmm(dir, {"count", "--sample", "tumour.bam", "--control", "normal_a.bam",
                                     "--control", "normal_b.bam", "--bin-size", "100", "-o",
                                     "out.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.tsv")),
              "chrom\tstart\tend\tsample\tcontrol\n"
              "chr1\t0\t100\t1\t3\n"
              "chr1\t100\t200\t1\t1\n"
              "chr1\t200\t250\t0\t1\n"
              "chr2\t0\t95\t1\t3\n");
    // The tally of the pool is that of both files together.
    EXPECT_NE(r.err.find("control: 8 reads counted, 1 duplicate, 1 below the mapping-quality "
                         "threshold"),
              std::string::npos)
        << r.err;
}

// The median rule takes each normal's depth over the whole genome: the pool equals the library's
// rule on the whole columns of the normals counted alone, not chromosome by chromosome.
TEST_P(PooledControls, MedianIsTheLibrarysRuleOnEachNormalCountedAlone) {
    std::vector<std::vector<std::int64_t>> normals;
    for (const char *name : {"normal_a", "normal_b", "normal_c"}) {
        const Table alone = count({std::string(name) + ".bam"}, std::string(name) + ".tsv");
        normals.emplace_back(alone.control.begin(), alone.control.end());
    }
    const Table pooled = count({"normal_a.bam", "normal_b.bam", "normal_c.bam"}, "pooled.tsv",
                               {"--pool", "median"});
    const std::vector<std::int32_t> expected =
        copyhmm::pooled_control(normals, copyhmm::PoolRule::median);
    ASSERT_FALSE(pooled.control.empty());
    EXPECT_EQ(std::vector<std::int32_t>(pooled.control.begin(), pooled.control.end()), expected);
}

struct ByHand {
    const char *name;
    std::vector<std::string> pool;  // the --control and --pool arguments
    const char *controls;           // the control column, window by window
};

void PrintTo(const ByHand &c, std::ostream *os) { *os << c.name; }

class PooledControlsByRule : public ::testing::TestWithParam<ByHand> {};

// Normals A, B and C hold 1 1 1 1, 2 0 0 2 and 3 3 9 3 reads in the four windows (depths 1, 2
// and 3). Median of three: the panel's depth 2, factors 2, 1 and 2/3, so 2 2 2 2, 2 0 2 2,
// 2 0 6 2: medians 2 2 2 2. Median of A and B: depth 1.5, factors 1.5 and 0.75; 1.5 and 1.5,
// 1.5 and 0: 1.5 -> 2, 0.75 -> 1.
TEST_P(PooledControlsByRule, WholeGenomeCounts) {
    ScratchDir dir;
    make_bam(dir, "tumour", std::string(kHeader) + kTumourReads, false);
    make_bam(dir, "normal_a", std::string(kHeader) + kNormalA, false);
    make_bam(dir, "normal_b", std::string(kHeader) + kNormalB, false);
    make_bam(dir, "normal_c", std::string(kHeader) + kNormalC, false);
    std::vector<std::string> args = {"count", "--sample", "tumour.bam", "--bin-size", "100",
                                     "-o", "out.tsv", "--quiet"};
    args.insert(args.end(), GetParam().pool.begin(), GetParam().pool.end());
    const auto r = run_copyhmm(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string control;
    for (const long c : read_table(dir.file("out.tsv")).control)
        control += (control.empty() ? "" : " ") + std::to_string(c);
    EXPECT_EQ(control, GetParam().controls);
}

std::vector<std::string> controls_of(std::vector<std::string> names, const char *rule) {
    std::vector<std::string> a;
    for (const auto &n : names) a.insert(a.end(), {"--control", n + ".bam"});
    if (rule != nullptr) a.insert(a.end(), {"--pool", rule});
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PooledControlsByRule,
    ::testing::Values(
        ByHand{"ThreeSummedByDefault", controls_of({"normal_a", "normal_b", "normal_c"}, nullptr),
               "6 4 10 6"},
        ByHand{"ThreeSummed", controls_of({"normal_a", "normal_b", "normal_c"}, "sum"), "6 4 10 6"},
        ByHand{"ThreeMedian", controls_of({"normal_a", "normal_b", "normal_c"}, "median"),
               "2 2 2 2"},
        ByHand{"TwoMedian", controls_of({"normal_a", "normal_b"}, "median"), "2 1 1 2"},
        ByHand{"OneMedian", controls_of({"normal_c"}, "median"), "3 3 9 3"}),
    [](const auto &info) { return std::string(info.param.name); });

// One normal is its own pool: the table is byte for byte the one of a single control.
TEST(PooledControlsByHand, OneNormalUnderEitherRuleIsTheSingleControlsTable) {
    ScratchDir dir;
    make_bam(dir, "tumour", std::string(kHeader) + kTumourReads, false);
    make_bam(dir, "normal_c", std::string(kHeader) + kNormalC, false);
    const std::vector<std::string> base = {"count",     "--sample", "tumour.bam", "--control",
                                           "normal_c.bam", "--bin-size", "100", "--quiet", "-o"};
    std::vector<std::string> files;
    for (const char *rule : {"", "sum", "median"}) {
        std::vector<std::string> args = base;
        args.push_back(std::string("out") + rule + ".tsv");
        if (*rule) args.insert(args.end(), {"--pool", rule});
        const auto r = run_copyhmm(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        files.push_back(read_file(dir.file(args[9])));
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PooledControls,
    ::testing::Values(PoolCase{"InOrder", false, {}}, PoolCase{"Indexed", true, {}},
                      PoolCase{"RegionsInOrder", false, {"--regions", "targets.bed"}},
                      PoolCase{"RegionsIndexed", true, {"--regions", "targets.bed"}},
                      PoolCase{"MapqZero", false, {"--min-mapq", "0"}}),
    [](const auto &info) { return std::string(info.param.name); });

class PooledControlsRefuse : public ::testing::TestWithParam<Refusal> {};

TEST_P(PooledControlsRefuse, NamingTheNormalThatDisagrees) {
    ScratchDir dir;
    make_bam(dir, "good", kHeader, false);
    make_bam(dir, "shorter", "@SQ\tSN:chr1\tLN:250\n@SQ\tSN:chr2\tLN:90\n", false);
    make_bam(dir, "renamed", "@SQ\tSN:1\tLN:250\n@SQ\tSN:2\tLN:95\n", false);
    make_bam(dir, "with_reads", std::string(kHeader) + kNormalA, false);
    cli_test::expect_refused(dir, GetParam());
}

std::vector<std::string> pool_args(std::vector<std::string> controls, const char *rule = nullptr) {
    std::vector<std::string> a = {"count", "--sample", "good.bam", "--bin-size", "100",
                                  "-o", "out.tsv"};
    for (const auto &c : controls) {
        a.push_back("--control");
        a.push_back(c);
    }
    if (rule != nullptr) a.insert(a.end(), {"--pool", rule});
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PooledControlsRefuse,
    ::testing::Values(
        Refusal{"SecondNormalShorter", pool_args({"good.bam", "shorter.bam"}), 1,
                "the sample and control BAM 'shorter.bam' do not share their reference "
                "sequences: sequence 2 is chr2 (length 95) in the sample but chr2 (length 90)"},
        Refusal{"ThirdNormalRenamed", pool_args({"good.bam", "good.bam", "renamed.bam"}), 1,
                "the sample and control BAM 'renamed.bam' do not share their reference "
                "sequences: sequence 1 is chr1 (length 250) in the sample but 1 (length 250)"},
        Refusal{"MissingNormal", pool_args({"good.bam", "absent.bam"}), 1,
                "cannot open control BAM 'absent.bam'"},
        Refusal{"NoNormal", pool_args({}), 2, "option '--control' is required"},
        Refusal{"UnknownRule", pool_args({"good.bam", "good.bam"}, "mean"), 2,
                "invalid '--pool' value 'mean': must be 'sum' or 'median'"},
        // good.bam holds no reads: under the median rule its depth is unknown.
        Refusal{"MedianOfANormalWithoutReads",
                pool_args({"with_reads.bam", "good.bam"}, "median"), 1,
                "the control BAM files cannot be pooled: normal 2 has no reads in any window: "
                "its depth is unknown (normal 2: control BAM 'good.bam')"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
