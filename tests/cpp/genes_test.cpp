// Genes called from segments: which segment each gene takes under half-open coordinates, the
// BED and segment-table readers and their refusals, and the table written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "genes/gene_calls.h"
#include "output/formats.h"
#include "output_scratch_folder.h"

namespace {

using copyhmm_test::read_file;
using copyhmm_test::ScratchFolder;
using copyhmm_test::write_file;

// chr1: [0, 1000) CN 2, [1000, 3000) CN 3, a gap, [4000, 5000) CN 1; chr2: [0, 800) CN 2.
std::vector<copyhmm::CalledSegment> segments() {
    // Columns run chrom, start, end, window count, mean log2 ratio, state, copy ratio, copy
    // number. Rows are sorted by position within each chromosome, and the tests below refer to
    // them by zero-based index, so reordering or inserting a row shifts the expected segment
    // numbers.
    return {{"chr1", 0, 1000, 10, 0.01, 1, 1.0, 2},
            {"chr1", 1000, 3000, 20, 0.58, 2, 1.5, 3},
            {"chr1", 4000, 5000, 10, -0.9, 0, 0.5, 1},
            {"chr2", 0, 800, 8, -0.02, 1, 1.0, 2}};
}

constexpr std::size_t kNone = copyhmm::kNoSegment;

TEST(GeneCalls, EachGeneTakesTheSegmentCoveringMostOfIt) {
    // segment is the zero-based index into segments(), or kNone. spans is true only when the gene
    // overlaps more than one segment; running into the gap or past a chromosome's last segment
    // does not count.
    struct Case {
        const char *name;
        copyhmm::Gene gene;
        std::size_t segment;
        bool spans;
    };
    // Overlap lengths decide. [900, 1500) has 100 bases in segment 0 and 500 in segment 1, so it
    // takes 1; [500, 4600) has 500, 2000 and 600, so it takes 1 again. [900, 1100) has 100 in
    // each, and the tie goes to the earlier segment. [3500, 4000) shares no base with [4000,
    // 5000), because ends are exclusive.
    const Case cases[] = {
        {"InsideOneSegment", {"g", "chr1", 1200, 1800}, 1, false},
        {"TheWholeSegment", {"g", "chr1", 1000, 3000}, 1, false},
        {"AcrossABreakpointMostlyRight", {"g", "chr1", 900, 1500}, 1, true},
        {"AcrossABreakpointMostlyLeft", {"g", "chr1", 400, 1100}, 0, true},
        {"EqualOverlapsTakeTheFirst", {"g", "chr1", 900, 1100}, 0, true},
        {"OverThreeSegments", {"g", "chr1", 500, 4600}, 1, true},
        {"EndsWhereASegmentStarts", {"g", "chr1", 3500, 4000}, kNone, false},
        {"StartsWhereASegmentEnds", {"g", "chr1", 3000, 3500}, kNone, false},
        {"TouchesTwoSegmentsAtTheirEnds", {"g", "chr1", 999, 1001}, 0, true},
        {"LastBaseOfASegment", {"g", "chr1", 2999, 3000}, 1, false},
        {"PartlyInTheGap", {"g", "chr1", 2500, 3500}, 1, false},
        {"InTheGap", {"g", "chr1", 3100, 3900}, kNone, false},
        {"BeyondTheLastSegment", {"g", "chr1", 5000, 9000}, kNone, false},
        {"OnAChromosomeWithoutSegments", {"g", "chr9", 0, 100}, kNone, false},
        {"OnAnotherChromosome", {"g", "chr2", 700, 900}, 3, false},
    };
    // The genes go in as one batch that is not sorted by position, so this also checks that the
    // calls come back in input order.
    std::vector<copyhmm::Gene> genes;
    for (const Case &c : cases) genes.push_back(c.gene);
    const std::vector<copyhmm::GeneCall> calls = copyhmm::call_genes(segments(), genes);
    ASSERT_EQ(calls.size(), genes.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].segment, cases[i].segment) << cases[i].name;
        EXPECT_EQ(calls[i].spans_breakpoint, cases[i].spans) << cases[i].name;
    }
}

TEST(GeneCalls, OverlappingSegmentsAreRefused) {
    std::vector<copyhmm::CalledSegment> s = segments();
    // Segment 0 ends at 1000, exclusive, so a start of 1000 merely touches it while 999 shares one
    // base.
    s[1].start = 999;
    try {
        // With no genes to call, the refusal can come only from checking the segments themselves.
        copyhmm::call_genes(s, {});
        FAIL() << "accepted";
    } catch (const copyhmm::GeneError &e) {
        // The message counts segments from 1, so index 1 is reported as segment 2.
        EXPECT_STREQ(e.what(),
                     "segment 2 (chr1:999-3000) starts before the end of segment 1");
    }
}

TEST(GeneCalls, TheTableGivesTheSegmentsColumnsOrNA) {
    // The first gene has 100 bases in segment 0 and 500 in segment 1; the second lies on a
    // chromosome without segments, which gives the NA row.
    const std::vector<copyhmm::Gene> genes = {{"MYC", "chr1", 900, 1500}, {"TP53", "chr9", 0, 10}};
    const std::vector<copyhmm::GeneCall> calls = copyhmm::call_genes(segments(), genes);
    ScratchFolder dir;
    {
        // The inner block commits and then destroys the output object before the table is read
        // back.
        copyhmm::AtomicFile out(dir.file("genes.tsv"));
        copyhmm::write_gene_table(out.stream(), genes, segments(), calls);
        out.commit();
    }
    // The ratio 0.58 appears with 17 significant digits, enough to restore the same double. The
    // segment column is one-based, so index 1 prints as 2, and loc.start and loc.end are the
    // segment's bounds, not the gene's.
    EXPECT_EQ(read_file(dir.file("genes.tsv")),
              "gene\tchrom\tstart\tend\tcopy_number\tcopy_ratio\tseg.mean\tsegment\tloc.start"
              "\tloc.end\tspans_breakpoint\n"
              "MYC\tchr1\t900\t1500\t3\t1.5\t0.57999999999999996\t2\t1000\t3000\tTRUE\n"
              "TP53\tchr9\t0\t10\tNA\tNA\tNA\tNA\tNA\tNA\tFALSE\n");
}

TEST(GeneFiles, ABedFileGivesItsGenesSkippingCommentsAndExtraColumns) {
    ScratchFolder dir;
    // Lines end in CR LF, and B is the last field of its line, so a carriage return left in place
    // would show up in the gene's name.
    write_file(dir.file("g.bed"),
               "track name=genes\r\n# a comment\r\nchr1\t10\t20\tA\t0\t+\r\n\r\nchr2\t0\t5\tB\r\n");
    const std::vector<copyhmm::Gene> genes = copyhmm::read_gene_bed(dir.file("g.bed"));
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].name, "A");
    EXPECT_EQ(genes[0].chrom, "chr1");
    EXPECT_EQ(genes[0].start, 10);
    EXPECT_EQ(genes[0].end, 20);
    EXPECT_EQ(genes[1].name, "B");
    EXPECT_EQ(genes[1].end, 5);
}

TEST(GeneFiles, ABedLineThatIsNoGeneIsRefusedNamingIt) {
    struct Case {
        const char *name, *line, *message;
    };
    // Each message is only the start of the expected text, compared as a substring after the path.
    // The empty gene is refused because [10, 10) holds no base.
    const Case cases[] = {
        {"ThreeColumns", "chr1\t10\t20", "line 2: 3 tab-separated fields; a gene needs chrom"},
        {"StartNotANumber", "chr1\tten\t20\tA", "line 2, column 'start': 'ten' is not a whole"},
        {"NegativeEnd", "chr1\t10\t-20\tA", "line 2, column 'end': '-20' is not a whole"},
        {"EmptyGene", "chr1\t10\t10\tA", "line 2: the start 10 is not below the end 10"},
        {"Reversed", "chr1\t20\t10\tA", "line 2: the start 20 is not below the end 10"},
        {"SpaceSeparated", "chr1 10 20 A", "line 2: 1 tab-separated fields"},
    };
    ScratchFolder dir;
    for (const Case &c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".bed");
        write_file(path, std::string("chr1\t0\t5\tOK\n") + c.line + "\n");
        try {
            copyhmm::read_gene_bed(path);
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << c.name << " accepted";
        } catch (const copyhmm::GeneError &e) {
            EXPECT_NE(std::string(e.what()).find(path + ", " + c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(GeneFiles, ASegmentTableAsSegmentWritesItReadsBack) {
    copyhmm::WindowTable t;
    t.chrom_names = {"chr1"};
    // Window offsets per chromosome, closed by the total: chr1 owns windows 0 and 1.
    t.chrom_first = {0, 2};
    t.start = {0, 100};
    t.end = {100, 200};
    t.sample = {10, 30};
    t.control = {20, 20};
    copyhmm::Segmentation g;
    // 1/3 + 1 has no finite binary or short decimal form, so a writer that rounded to a few digits
    // would fail the exact comparisons below; the log2 ratios are chosen alike.
    g.plan.fit.K = {0.5, 1, 1.0 / 3 + 1};
    g.state = {0, 2};
    g.log2_ratio = {std::log2(0.3), 1.0 / 7};
    g.segments = {{0, 0, 0, 1, 0, std::log2(0.3)}, {0, 1, 1, 1, 2, 1.0 / 7}};
    ScratchFolder dir;
    const std::string path = dir.file("s.segments.tsv.gz");
    copyhmm::write_output_file(*copyhmm::output_format("segments"), path, "s", t, g);
    const std::vector<copyhmm::CalledSegment> back = copyhmm::read_segment_table(path);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].chrom, "chr1");
    EXPECT_EQ(back[1].start, 100);
    EXPECT_EQ(back[1].end, 200);
    EXPECT_EQ(back[1].n_windows, 1);
    EXPECT_EQ(back[1].state, 2);
    // No copy number is set above: the 3 follows from state 2, and the copy ratio from K[2].
    EXPECT_EQ(back[1].copy_number, 3);
    EXPECT_EQ(back[1].copy_ratio, g.plan.fit.K[2]) << "bit for bit";
    EXPECT_EQ(back[0].mean_log2_ratio, std::log2(0.3)) << "bit for bit";
}

TEST(GeneFiles, ATableWithoutTheSegmentColumnsIsRefused) {
    ScratchFolder dir;
    // The header shares several column names with a segment table but lacks 'state', and no data
    // row follows, so the refusal must come from the header alone.
    write_file(dir.file("x.seg"), "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\n");
    try {
        copyhmm::read_segment_table(dir.file("x.seg"));
        FAIL() << "accepted";
    } catch (const copyhmm::GeneError &e) {
        EXPECT_EQ(std::string(e.what()),
                  dir.file("x.seg") + ": the header has no column 'state' (a segment table as "
                                      "'copyhmm segment' writes it is needed)");
    }
}

}  // namespace
