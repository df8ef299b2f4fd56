// The program's exports: segment's VCF and BED beside its tables and --gzip, the genes command
// on a hand-written segment table, and count's table compressed when its name ends in .gz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "output/formats.h"

namespace {

using cli_test::make_bam;
using cli_test::Refusal;
using cli_test::read_file;
using cli_test::run_copyhmm;
using cli_test::ScratchDir;
using cli_test::write_file;

// The output of `gzip -dc path`.
std::string gunzipped(const std::string &path) {
    std::string out;
    // The single quotes let the path hold spaces, but not a single quote.
    std::FILE *p = ::popen(("gzip -dc '" + path + "'").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // When gzip fails, a fixed text is returned in place of partial output, so that a comparison
    // with a real table fails.
    return ::pclose(p) == 0 ? out : "gzip -dc failed";
}

// chr5 of 60 windows of 100 bases, the sample doubled over windows 20 to 39.
std::string gained_table() {
    // Counts come from a formula instead of a random source, so each run segments the same data.
    std::string table = "chrom\tstart\tend\tsample\tcontrol\n";
    for (int i = 0; i < 60; ++i) {
        // This runs through the values 35 to 45, since 7 and 11 share no factor. Window 1 has 42;
        // window 20 has 43 in the control and 86 in the sample.
        const int c = 40 + (i * 7) % 11 - 5;
        table += "chr5\t" + std::to_string(i * 100) + "\t" + std::to_string(i * 100 + 100) +
                 "\t" + std::to_string(i >= 20 && i < 40 ? 2 * c : c) + "\t" +
                 std::to_string(c) + "\n";
    }
    return table;
}

// The tab-separated fields of a line.
std::vector<std::string> fields_of(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Two tabs in a row give an empty field, which keeps the later fields at their column numbers.
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    // What follows the last tab is a field too, so a line without tabs gives one field.
    fields.push_back(line.substr(at));
    return fields;
}

// The lines of text after its first `skip` lines that do not start with '#'.
std::vector<std::string> lines_of(const std::string &text, std::size_t skip) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t n = 0; at < text.size(); ++n) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        // The count n includes lines starting with '#', so skip refers to places in the file. An
        // empty line is kept, since its first character reads as the null character.
        if (n >= skip && line[0] != '#') lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The plain run is checked in detail against the input; the compressed run is then compared with
// the plain one, file by file.
TEST(SegmentExportsCommand, WritesTheVcfAndBedOfItsSegmentsAndWithGzipCompressesEveryFile) {
    ScratchDir dir;
    write_file(dir.file("t.tsv"), gained_table());
    const auto plain = run_copyhmm(dir, {"segment", "t.tsv", "-o", "out", "--quiet"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> segments = lines_of(read_file(dir.file("out.segments.tsv")), 1);
    // The doubled stretch splits chr5 into three: unchanged, gained, unchanged.
    ASSERT_EQ(segments.size(), 3u);
    // The ID is the output prefix, and windows 20 to 39 of 100 bases span 2000 to 4000.
    EXPECT_EQ(segments[1].rfind("out\tchr5\t2000\t4000\t20\t", 0), 0u) << segments[1];
    // The gain's copy number is the model's call; the exports must carry the table's, and its
    // confidence (the last column) phred-scaled as QUAL.
    const std::vector<std::string> fields = fields_of(segments[1]);
    ASSERT_EQ(fields.size(), 13u);
    const std::string cn = fields[8];
    // A copy number of 2 would be no gain, and the <DUP> record looked for below would have no
    // ground.
    ASSERT_NE(cn, "2");
    const double confidence = std::stod(fields[12]);
    ASSERT_TRUE(confidence > 0.5 && confidence <= 1.0) << fields[12];
    // A confidence of 0.999 gives -10 log10(0.001) = 30. At exactly 1 the logarithm would be
    // infinite and could not be rounded, so that case takes the cap of 99 directly.
    const long qual = confidence < 1.0 ? std::min(99L, std::lround(-10.0 * std::log10(1.0 - confidence))) : 99L;
    EXPECT_EQ(read_file(dir.file("out.bed")),
              "chr5\t0\t2000\tCN=2\nchr5\t2000\t4000\tCN=" + cn + "\nchr5\t4000\t6000\tCN=2\n");
    // The VCF's header lines start with '#' and drop out here. Just the gain is left, whereas the
    // BED file lists the unchanged segments as well.
    const std::vector<std::string> records = lines_of(read_file(dir.file("out.vcf")), 0);
    ASSERT_EQ(records.size(), 1u);
    // VCF positions are 1-based, so the start 2000 becomes 2001 while the end stays 4000. The
    // compared prefix stops before the fold change, whose value is not checked here.
    EXPECT_EQ(records[0].rfind("chr5\t2001\t.\tN\t<DUP>\t" + std::to_string(qual) +
                                   "\t.\tIMPRECISE;SVTYPE=DUP;END=4000;SVLEN=2000;CN=" + cn +
                                   ";FOLD_CHANGE_LOG=",
                               0),
              0u)
        << records[0];
    EXPECT_EQ(records[0].substr(records[0].find(";NUMMARK=")), ";NUMMARK=20\tGT:CN\t0/1:" + cn);

    // A second directory keeps the plain files out of the listing compared at the end. The prefix
    // must be the same, because it appears inside the files as the ID.
    ScratchDir zipped;
    write_file(zipped.file("t.tsv"), gained_table());
    const auto gz = run_copyhmm(zipped, {"segment", "t.tsv", "-o", "out", "--gzip", "--quiet"});
    ASSERT_EQ(gz.status, 0) << gz.err;
    std::vector<std::string> expected = {"t.tsv"};
    // The names come from the program's own list of formats, so a newly added format is checked
    // here too.
    for (const copyhmm::OutputFormat &f : copyhmm::output_formats()) {
        const std::string name = std::string("out") + f.suffix;
        expected.push_back(name + ".gz");
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files.
        EXPECT_TRUE(gunzipped(zipped.file(name + ".gz")) == read_file(dir.file(name))) << name;
    }
    std::sort(expected.begin(), expected.end());
    // The listing must match exactly, so an uncompressed copy left beside a .gz file also fails.
    // It is sorted, hence the sort above.
    EXPECT_EQ(zipped.listing(), expected);
}

// The space after each suffix keeps it from matching inside a longer one. The help gives the
// number of files in words, so adding a format means changing that text and the 6 below together.
TEST(SegmentExportsCommand, HelpListsEveryOutputAndTheirNumber) {
    ScratchDir dir;
    const auto help = run_copyhmm(dir, {"segment", "--help"});
    ASSERT_EQ(help.status, 0);
    for (const copyhmm::OutputFormat &f : copyhmm::output_formats())
        EXPECT_NE(help.out.find(std::string("  PREFIX") + f.suffix + " "), std::string::npos)
            << f.suffix;
    EXPECT_EQ(copyhmm::output_formats().size(), 6u);
    EXPECT_NE(help.out.find("the six files"), std::string::npos);
    EXPECT_EQ(help.out.find("three"), std::string::npos);
    EXPECT_NE(help.out.find("--gzip"), std::string::npos);
}

// The table leaves 3000 to 4000 uncovered, for a gene that lies in no segment although its
// sequence has some.
const char *const kSegments =
    "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\tstate\tcopy_ratio\tcopy_number\n"
    "s\tchr1\t0\t1000\t10\t0.01\t1\t1\t2\n"
    "s\tchr1\t1000\t3000\t20\t0.58\t2\t1.5\t3\n"
    "s\tchr1\t4000\t5000\t10\t-0.9\t0\t0.5\t1\n";

// The genes are out of position order on purpose for the table below, which keeps the order of
// this file.
const char *const kGenes =
    "# name is the fourth column\n"
    "chr1\t1200\t1800\tINSIDE\t0\t+\n"
    "chr1\t900\t1500\tACROSS\n"
    "chr1\t3000\t4000\tBETWEEN\n"
    "chr2\t0\t100\tELSEWHERE\n"
    "chr1\t4999\t5000\tLASTBASE\n";

// ACROSS has 100 bases in segment 1 and 500 in segment 2, so it takes the values of segment 2 and
// is marked TRUE. BETWEEN touches a segment at either end but overlaps neither, since ends are
// exclusive. The segment column is the row's number in the segment table, from 1.
const char *const kGeneTable =
    "gene\tchrom\tstart\tend\tcopy_number\tcopy_ratio\tseg.mean\tsegment\tloc.start\tloc.end"
    "\tspans_breakpoint\n"
    "INSIDE\tchr1\t1200\t1800\t3\t1.5\t0.57999999999999996\t2\t1000\t3000\tFALSE\n"
    "ACROSS\tchr1\t900\t1500\t3\t1.5\t0.57999999999999996\t2\t1000\t3000\tTRUE\n"
    "BETWEEN\tchr1\t3000\t4000\tNA\tNA\tNA\tNA\tNA\tNA\tFALSE\n"
    "ELSEWHERE\tchr2\t0\t100\tNA\tNA\tNA\tNA\tNA\tNA\tFALSE\n"
    "LASTBASE\tchr1\t4999\t5000\t1\t0.5\t-0.90000000000000002\t3\t4000\t5000\tFALSE\n";

TEST(GenesCommand, GivesEachGeneItsSegmentsCopyNumber) {
    ScratchDir dir;
    write_file(dir.file("s.segments.tsv"), kSegments);
    write_file(dir.file("genes.bed"), kGenes);
    const auto r = run_copyhmm(dir, {"genes", "s.segments.tsv", "--genes", "genes.bed", "-o",
                                     "g.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("g.tsv")), kGeneTable);
    // The two outside are BETWEEN and ELSEWHERE, one in a gap and one on a sequence without
    // segments.
    EXPECT_EQ(r.err, "copyhmm genes: wrote 5 genes, 1 across a breakpoint, 2 outside every "
                     "segment to g.tsv\n");
    // The name - sends the table to standard output, which must then hold nothing else.
    const auto out = run_copyhmm(dir, {"genes", "s.segments.tsv", "--genes", "genes.bed", "-o",
                                       "-", "--quiet"});
    EXPECT_EQ(out.out, kGeneTable);
    EXPECT_EQ(out.err, "");
    const auto gz = run_copyhmm(dir, {"genes", "s.segments.tsv", "--genes", "genes.bed", "-o",
                                      "g.tsv.gz", "--quiet"});
    ASSERT_EQ(gz.status, 0) << gz.err;
    EXPECT_EQ(gunzipped(dir.file("g.tsv.gz")), kGeneTable);
}

// Each case gets the good tables and both faulty ones in a new directory, and its arguments pick
// which are used.
class GenesRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(GenesRefused, WithItsStatusAndMessageAndNothingLeftBehind) {
    ScratchDir dir;
    write_file(dir.file("s.segments.tsv"), kSegments);
    write_file(dir.file("genes.bed"), kGenes);
    write_file(dir.file("bad.bed"), "chr1\t10\t5\tREVERSED\n");
    // This header has no row under it; the missing state column alone must be enough for the
    // refusal.
    write_file(dir.file("s.segments.seg"), "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\n");
    cli_test::expect_refused(dir, GetParam());
}

// Status 2 marks a faulty command line, status 1 a file that cannot be opened or used. The output
// case writes ./genes.bed for genes.bed, so comparing the two names as text would miss that they
// are one file.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenesRefused,
    ::testing::Values(
        Refusal{"NoGenes", {"genes", "s.segments.tsv", "-o", "g.tsv"}, 2,
                "option '--genes' is required"},
        Refusal{"NoSegments", {"genes", "--genes", "genes.bed", "-o", "g.tsv"}, 2,
                "the segment table is required"},
        Refusal{"GenesMissing", {"genes", "s.segments.tsv", "--genes", "no.bed", "-o", "g.tsv"},
                1, "cannot open 'no.bed'"},
        Refusal{"GeneReversed",
                {"genes", "s.segments.tsv", "--genes", "bad.bed", "-o", "g.tsv"}, 1,
                "bad.bed, line 1: the start 10 is not below the end 5"},
        Refusal{"NotASegmentTable",
                {"genes", "s.segments.seg", "--genes", "genes.bed", "-o", "g.tsv"}, 1,
                "s.segments.seg: the header has no column 'state'"},
        Refusal{"OutputIsTheGenes",
                {"genes", "s.segments.tsv", "--genes", "genes.bed", "-o", "./genes.bed"}, 2,
                "is the input 'genes.bed' (--genes)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CountExports, ATableNamedGzIsCompressedAndSegmentReadsIt) {
    ScratchDir dir;
    std::string sam = cli_test::kTwoReferenceHeader;
    // The last read starts at base 200 and covers 10 bases, ending at 209, inside the 250 of chr1.
    for (int i = 0; i < 200; ++i)
        sam += "r" + std::to_string(i) + "\t0\tchr1\t" + std::to_string(i + 1) +
               "\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n";
    make_bam(dir, "s", sam, false);
    make_bam(dir, "c", sam, false);
    // The list ends with -o so that each copy is completed by adding its output name.
    const std::vector<std::string> count = {"count", "--sample", "s.bam", "--control", "c.bam",
                                            "--bin-size", "10", "--quiet", "-o"};
    std::vector<std::string> plain = count, zipped = count;
    plain.push_back("n.tsv");
    zipped.push_back("n.tsv.gz");
    ASSERT_EQ(run_copyhmm(dir, plain).status, 0);
    const auto r = run_copyhmm(dir, zipped);
    ASSERT_EQ(r.status, 0) << r.err;
    // Together with the next check, this shows that the .gz name changed the stored bytes and not
    // the table.
    EXPECT_NE(read_file(dir.file("n.tsv.gz")), read_file(dir.file("n.tsv")));
    EXPECT_EQ(gunzipped(dir.file("n.tsv.gz")), read_file(dir.file("n.tsv")));
    const auto seg = run_copyhmm(dir, {"segment", "n.tsv.gz", "-o", "z", "--quiet"});
    ASSERT_EQ(seg.status, 0) << seg.err;
    // The ID column would otherwise follow the prefix and differ, p against z, so --id gives both
    // runs the same one.
    ASSERT_EQ(run_copyhmm(dir, {"segment", "n.tsv", "-o", "p", "--id", "z", "--quiet"}).status,
              0);
    EXPECT_EQ(read_file(dir.file("z.segments.tsv")), read_file(dir.file("p.segments.tsv")));
}

}  // namespace
