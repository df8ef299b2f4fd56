// The VCF and BED exports on a small segmentation checked by hand, the VCF read by bcftools,
// and outputs named .gz written in BGZF blocks that gzip, bgzip, tabix and the table reader read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "copyhmm.h"
#include "output/bgzf_stream.h"
#include "output/formats.h"
#include "output_scratch_folder.h"
#include "table/gzip.h"

namespace {

using copyhmm_test::read_file;
using copyhmm_test::ScratchFolder;
using copyhmm_test::write_file;

// chrA: a homozygous deletion over two windows, a normal window, a gain of one copy over two;
// chrB: a loss of one copy; chrC: one window without reads. States 0..3 are copy numbers 0..3.
copyhmm::WindowTable tiny_table() {
    // Windows of all chromosomes lie in one run of arrays, so a window is known by its index in
    // the whole table, not within its chromosome.
    copyhmm::WindowTable t;
    t.chrom_names = {"chrA", "chrB", "chrC"};
    // One entry more than there are names: chromosome c owns windows chrom_first[c] up to but not
    // including chrom_first[c + 1], so chrB has windows 5 and 6.
    t.chrom_first = {0, 5, 7, 8};
    t.start = {0, 100, 200, 300, 400, 1000, 1500, 0};
    // chrB starts at 1000, so its last end (2000) differs from the sum of its window lengths
    // (1000); the contig lines checked below must give 2000.
    t.end = {100, 200, 300, 400, 500, 1500, 2000, 50};
    t.sample = {1, 2, 40, 60, 61, 20, 21, 0};
    t.control = {40, 41, 40, 40, 40, 40, 41, 0};
    return t;
}

copyhmm::Segmentation tiny_segmentation() {
    copyhmm::Segmentation g;
    g.plan.fit.model = copyhmm::Model::ratio;
    // Indexed by state. The copy number expected of each state is twice its ratio, as 1.5 gives
    // CN=3.
    g.plan.fit.K = {0, 0.5, 1, 1.5};
    // The state -1 marks chrC's window as dropped; no segment below covers it.
    g.state = {0, 0, 2, 3, 3, 1, 1, -1};
    // All zero, unlike the segments' means, so a FOLD_CHANGE_LOG taken from the windows instead of
    // the segments would show.
    g.log2_ratio.assign(8, 0.0);
    // Each row is the chromosome, the first and last window (both included, indexed over the whole
    // table), the number of windows, the state and the mean log2 ratio.
    g.segments = {{0, 0, 1, 2, 0, -3.5},
                  {0, 2, 2, 1, 2, 0.25},
                  {0, 3, 4, 2, 3, 0.5},
                  {1, 5, 6, 2, 1, -1.0}};
    return g;
}

// The format fixes what is written and the ending of the path whether it is compressed, so "vcf"
// serves for s1.vcf and s1.vcf.gz alike. The format must be a name that output_format knows.
std::string written(const char *format, const std::string &path) {
    copyhmm::write_output_file(*copyhmm::output_format(format), path, "s1", tiny_table(),
                               tiny_segmentation());
    return read_file(path);
}

struct Shell {
    // As pclose returns it, a wait status and not an exit code: 0 is success, but an exit with 1
    // reads as 256 on Linux. It is -1 when the shell could not be started.
    int status;
    std::string out;
};

// A shell command's status and standard output (standard error joined to it).
Shell shell(const std::string &command) {
    Shell r{-1, ""};
    // The redirection follows the whole command, so in a pipeline it applies to the last program.
    std::FILE *p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    // The pipe is read to its end before pclose waits, or a command with more output than the pipe
    // holds would never finish. Appending by count keeps NUL bytes.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

bool installed(const char *program) {
    return shell(std::string("command -v ") + program + " >/dev/null").status == 0;
}

TEST(SegmentExports, VcfHoldsARecordPerSegmentWhoseCopyNumberIsNotTwo) {
    ScratchFolder dir;
    const std::string vcf = written("vcf", dir.file("s1.vcf"));
    // A contig is as long as the end of its last window, and chrC has a line although it has no
    // segment.
    const std::string head = std::string("##fileformat=VCFv4.2\n##source=copyhmm ") +
                             COPYHMM_VERSION +
                             "\n##contig=<ID=chrA,length=500>\n##contig=<ID=chrB,length=2000>\n"
                             "##contig=<ID=chrC,length=50>\n";
    EXPECT_EQ(vcf.compare(0, head.size(), head), 0) << vcf;
    const std::string columns = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\n";
    // POS counts from 1, so the table's start 300 becomes 301, while an exclusive end counted from
    // 0 is the same number as an inclusive END counted from 1. SVLEN is end minus start, negative
    // for a deletion. Only copy number 0 gives the genotype 1/1. The segment with CN=2 has no
    // record.
    const std::string records =
        "chrA\t1\t.\tN\t<DEL>\t.\t.\tIMPRECISE;SVTYPE=DEL;END=200;SVLEN=-200;CN=0;"
        "FOLD_CHANGE_LOG=-3.5;NUMMARK=2\tGT:CN\t1/1:0\n"
        "chrA\t301\t.\tN\t<DUP>\t.\t.\tIMPRECISE;SVTYPE=DUP;END=500;SVLEN=200;CN=3;"
        "FOLD_CHANGE_LOG=0.5;NUMMARK=2\tGT:CN\t0/1:3\n"
        "chrB\t1001\t.\tN\t<DEL>\t.\t.\tIMPRECISE;SVTYPE=DEL;END=2000;SVLEN=-1000;CN=1;"
        "FOLD_CHANGE_LOG=-1;NUMMARK=2\tGT:CN\t0/1:1\n";
    const std::size_t body = vcf.find(columns);
    ASSERT_NE(body, std::string::npos) << vcf;
    // The comparison runs to the end of the file, so an extra record fails it too.
    EXPECT_EQ(vcf.substr(body + columns.size()), records);
    for (const char *defined : {"##ALT=<ID=DEL,", "##ALT=<ID=DUP,", "##INFO=<ID=IMPRECISE,",
                                "##INFO=<ID=SVTYPE,", "##INFO=<ID=END,", "##INFO=<ID=SVLEN,",
                                "##INFO=<ID=CN,", "##INFO=<ID=FOLD_CHANGE_LOG,",
                                "##INFO=<ID=NUMMARK,", "##FORMAT=<ID=GT,", "##FORMAT=<ID=CN,"})
        EXPECT_NE(vcf.find(std::string("\n") + defined), std::string::npos) << defined;
}

TEST(SegmentExports, BedHoldsEverySegmentInTheTablesCoordinates) {
    ScratchFolder dir;
    // Starts stay counted from 0 and the normal segment is kept, unlike in the VCF; chrC, whose
    // only window was dropped, has no line.
    EXPECT_EQ(written("bed", dir.file("s1.bed")),
              "chrA\t0\t200\tCN=0\nchrA\t200\t300\tCN=2\nchrA\t300\t500\tCN=3\n"
              "chrB\t1000\t2000\tCN=1\n");
}

TEST(SegmentExports, BcftoolsReadsTheVcfPlainAndCompressedWithItsIndex) {
    if (!installed("bcftools") || !installed("tabix"))
        GTEST_SKIP() << "bcftools or tabix is not installed";
    ScratchFolder dir;
    written("vcf", dir.file("s1.vcf"));
    written("vcf", dir.file("s1.vcf.gz"));
    // The single quotes keep the shell from touching the brackets and the backslash; bcftools
    // itself turns \n into a line end.
    const std::string query = " -f '%CHROM:%POS-%INFO/END %SVTYPE %INFO/SVLEN %INFO/CN "
                              "%INFO/FOLD_CHANGE_LOG %INFO/NUMMARK [%SAMPLE %GT %CN]\\n' ";
    const std::string expected = "chrA:1-200 DEL -200 0 -3.5 2 s1 1/1 0\n"
                                 "chrA:301-500 DUP 200 3 0.5 2 s1 0/1 3\n"
                                 "chrB:1001-2000 DEL -1000 1 -1 2 s1 0/1 1\n";
    for (const char *name : {"s1.vcf", "s1.vcf.gz"}) {
        SCOPED_TRACE(name);
        const Shell view = shell("bcftools view -H " + dir.file(name));
        EXPECT_EQ(view.status, 0) << view.out;
        // htslib begins its warnings with this mark on standard error, which shell() joins to the
        // output; the exit status stays 0 for them.
        EXPECT_EQ(view.out.find("[W::"), std::string::npos) << "a warning: " << view.out;
        // What bcftools writes after parsing the file must read back as the same records.
        EXPECT_EQ(shell("bcftools view --no-version " + dir.file(name) + " | bcftools view -H")
                      .out,
                  view.out);
        const Shell q = shell("bcftools query" + query + dir.file(name));
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.out, expected);
    }
    // Builds the index that the region query below needs; tabix accepts only BGZF data with its
    // positions in order.
    ASSERT_EQ(shell("tabix -p vcf " + dir.file("s1.vcf.gz")).status, 0);
    const Shell region = shell("bcftools query -r chrB -f '%POS\\n' " + dir.file("s1.vcf.gz"));
    EXPECT_EQ(region.out, "1001\n");
}

// The data of a stream written through an AtomicFile named .gz.
std::string compressed(const std::string &path, const std::string &text, int threads = 1) {
    // Compression follows from the name's ending alone; threads may change the speed but not the
    // bytes.
    copyhmm::AtomicFile out(path, nullptr, threads);
    std::fwrite(text.data(), 1, text.size(), out.stream());
    out.commit();
    return read_file(path);
}

// The sizes of the BGZF blocks that make up bytes, each checked: a gzip member with FEXTRA and
// the BC subfield holding its size minus one, at most 64 KiB; empty when bytes are not so made.
std::vector<std::size_t> block_sizes(const std::string &bytes) {
    std::vector<std::size_t> sizes;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (std::size_t at = 0; at < bytes.size();) {
        // 28 bytes is the length of the empty end-of-file block, the shortest one accepted here.
        // The flag byte 4 is FEXTRA, and the extra field's length of 6 leaves room for just the BC
        // subfield.
        if (bytes.size() - at < 28 || byte(at) != 0x1f || byte(at + 1) != 0x8b ||
            byte(at + 3) != 4 || byte(at + 10) != 6 || bytes[at + 12] != 'B' ||
            bytes[at + 13] != 'C' || byte(at + 14) != 2)
            return {};
        // The size is stored low byte first and less one: 27 and 0 stand for a block of 28 bytes.
        const std::size_t size = byte(at + 16) + 256 * byte(at + 17) + 1;
        // A block that runs past the end means the data were cut short.
        if (size > 65536 || at + size > bytes.size()) return {};
        sizes.push_back(size);
        at += size;
    }
    return sizes;
}

// Text that compresses poorly, so that the blocks hold about as much as they take in.
std::string noisy_text(std::size_t n) {
    std::string text;
    // A fixed start gives the same text on every run; unsigned arithmetic wraps, so the overflow
    // below is well defined.
    std::uint32_t x = 12345;
    while (text.size() < n) {
        x = x * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // cycles. The result lies between 32 and 121, all printable.
        text += static_cast<char>(' ' + (x >> 16) % 90);
        if (x % 37 == 0) text += '\n';
    }
    // The last round may add a line end after its character and so overshoot by one: from 99 of
    // 100 bytes to 101.
    text.resize(n);
    return text;
}

TEST(SegmentExports, OutputsNamedGzAreBgzfBlocksThatGzipAndBgzipRead) {
    struct Case {
        const char *name;
        std::size_t bytes;
        // A block takes in up to 65280 bytes, so the count is the bytes divided by that, rounded
        // up, plus one: 300000 bytes fill 4 blocks and part of a fifth, which makes 6.
        std::size_t blocks;  // the end-of-file block included
    };
    // 12 blocks are compressed at once on 3 threads: a batch and some over, two batches.
    const Case cases[] = {{"Empty", 0, 1},      {"Short", 100, 2},
                          {"OneFullBlock", 65280, 2}, {"OneByteMore", 65281, 3},
                          {"Several", 300000, 6}, {"BatchAndMore", 1000000, 17},
                          {"TwoBatches", 24 * 65280, 25}};
    ScratchFolder dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = noisy_text(c.bytes);
        const std::string path = dir.file(std::string(c.name) + ".txt.gz");
        const std::string bytes = compressed(path, text);
        const std::vector<std::size_t> sizes = block_sizes(bytes);
        // Must stop the test here: badly formed data give an empty list, on which back() is
        // undefined.
        ASSERT_EQ(sizes.size(), c.blocks);
        EXPECT_EQ(sizes.back(), 28u) << "the end-of-file block";
        // Each block is a gzip member of its own, so a reader that stopped after the first would
        // return only the first 65280 bytes.
        EXPECT_EQ(copyhmm::table::gunzip(bytes.data(), bytes.size(), path), text);
        const Shell gz = shell("gzip -dc " + path);
        EXPECT_EQ(gz.status, 0);
        // Compared inside EXPECT_TRUE so that a failure does not print up to 1.5 MB of text.
        EXPECT_TRUE(gz.out == text);
        if (installed("bgzip")) EXPECT_EQ(shell("bgzip -t " + path).status, 0);
        const std::string threaded = dir.file(std::string(c.name) + ".threads.txt.gz");
        EXPECT_TRUE(compressed(threaded, text, 3) == bytes) << "compressed on 3 threads";
    }
    // Only .gz asks for compression; these two names must give the text back unchanged.
    EXPECT_EQ(compressed(dir.file("plain.txt"), "not .gz\n"), "not .gz\n");
    EXPECT_EQ(compressed(dir.file("plain.gzip"), "nor .gzip\n"), "nor .gzip\n");
}

TEST(SegmentExports, TheTableReaderReadsACompressedWindowsTableBack) {
    ScratchFolder dir;
    const std::string path = dir.file("w.tsv.gz");
    copyhmm::write_output_file(*copyhmm::output_format("windows"), path, "s1", tiny_table(),
                               tiny_segmentation());
    // The windows file also holds columns of the segmentation, such as state and log2_ratio, which
    // the reader has to accept beside the table's own.
    const copyhmm::WindowTable back = copyhmm::read_window_table(path);
    const copyhmm::WindowTable t = tiny_table();
    EXPECT_EQ(back.chrom_names, t.chrom_names);
    EXPECT_EQ(back.start, t.start);
    EXPECT_EQ(back.end, t.end);
    EXPECT_EQ(back.sample, t.sample);
    EXPECT_EQ(back.control, t.control);
    if (installed("tabix")) {
        written("bed", dir.file("s1.bed.gz"));
        ASSERT_EQ(shell("tabix -p bed " + dir.file("s1.bed.gz")).status, 0);
        // Positions 250 to 260 lie inside the second segment only, so its neighbours, which end at
        // 200 and start at 300, must not appear.
        EXPECT_EQ(shell("tabix " + dir.file("s1.bed.gz") + " chrA:250-260").out,
                  "chrA\t200\t300\tCN=2\n");
    }
}

// A compressed output that cannot be written (a file size limit of 0) fails as a plain one
// does: the earlier file stays, no temporary file is left, and the error names the path.
TEST(SegmentExports, AFailedCompressedWriteLeavesTheEarlierFileAsItWas) {
    // Differs from 0 and 1, so an ordinary end of the child cannot pass for the expected failure.
    constexpr int kFailedAsExpected = 3;
    for (const char *format : {"vcf", "windows"}) {
        ScratchFolder dir;
        const std::string path = dir.file(std::string("out.") + format + ".gz");
        write_file(path, "an earlier run\n");
        const auto before = dir.listing();
        const auto outcome = copyhmm_test::run_in_child(
            [&] {
                // With a limit of 0 no regular file can grow. SIGXFSZ has to be ignored as well,
                // since by default it kills the process; ignored, the write fails with EFBIG,
                // whose text is "File too large".
                const rlimit none = {0, 0};
                ::signal(SIGXFSZ, SIG_IGN);
                if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return;
                try {
                    written(format, path);
                } catch (const copyhmm::AtomicFileError &e) {
                    std::fputs(e.what(), stderr);
                    // Unwinding has already destroyed the objects of the write when this handler
                    // runs, so leaving by _exit, which runs no destructors, does not skip their
                    // cleanup.
                    if (e.step == copyhmm::AtomicFileError::Step::write) _exit(kFailedAsExpected);
                }
            },
            60);
        EXPECT_EQ(outcome.exit_status, kFailedAsExpected) << format;
        EXPECT_EQ(outcome.stderr_text, "cannot write '" + path + "': File too large");
        // The listing was taken with the earlier file in place, so an equal one means that nothing
        // was added or removed.
        EXPECT_EQ(dir.listing(), before) << format;
        EXPECT_EQ(read_file(path), "an earlier run\n") << format;
    }
}

}  // namespace
