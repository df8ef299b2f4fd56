// The output formats: every real reads back to the same double, bit for bit, and a write that
// fails leaves the earlier file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "output/formats.h"
#include "output_scratch_folder.h"

namespace {

using copyhmm_test::read_file;
using copyhmm_test::ScratchFolder;
using copyhmm_test::write_file;

// Stands for NA in the expected values. It compares unequal even to itself, so the tests look for
// it with std::isnan.
const double NA = std::nan("");

// chr1 of three windows, the second dropped, in two segments; chr2 of one dropped window. The
// reals are ones that fewer than 17 significant digits do not give back.
copyhmm::WindowTable small_table() {
    copyhmm::WindowTable t;
    t.chrom_names = {"chr1", "chr2"};
    // chr1 owns windows 0 to 2 and chr2 window 3; the last entry is the number of windows.
    t.chrom_first = {0, 3, 4};
    t.start = {0, 1000, 2000, 0};
    t.end = {1000, 2000, 3000, 500};
    t.sample = {40, 0, 61, 0};
    t.control = {50, 0, 49, 0};
    return t;
}

copyhmm::Segmentation small_segmentation() {
    copyhmm::Segmentation g;
    copyhmm::FitSettings &fit = g.plan.fit;
    fit.model = copyhmm::Model::ratio;
    // 0.1 * 3 is the double 0.30000000000000004; written with 16 digits it would read back as 0.3,
    // a different double.
    fit.K = {0.1 * 3, 1.0, 4.0 / 3};
    fit.c0 = 2.0 / 3;
    fit.purity = 0.1 + 0.7;
    fit.alpha = 1.0 / 7;
    fit.beta = 1e-5 / 3;
    // The nearest double to this is the one just below 1; with 15 digits it would be written as 1.
    fit.r = 1 - 1e-16;
    g.plan.unit = 1000.0 / 3;
    // Windows 1 and 3 are dropped, and their log2 ratios below are NaN to match.
    g.state = {0, -1, 2, -1};
    g.log2_ratio = {std::log2(0.3), NA, -1.0 / 7, NA};
    g.chromosomes.resize(2);
    // Three windows, two of them kept, and fitted; the fit's values are set below.
    g.chromosomes[0] = {3, 2, true, {}};
    copyhmm::ChromosomeFit &f = g.chromosomes[0].fit;
    f.n_iter = 12;
    f.alpha = std::sqrt(2.0);
    f.beta = std::exp(-1.0);
    f.r = 0.7 / 3;
    f.dispersion = std::log(10.0);
    f.alpha_beta_diff = 1e-10 / 3;
    // No window kept and no fit, so the params file must show NA for this chromosome's fitted
    // values and not the defaults held in the empty fit.
    g.chromosomes[1] = {1, 0, false, {}};
    // The second segment is window 2 alone, because the dropped window 1 belongs to no segment.
    g.segments = {{0, 0, 0, 1, 0, std::log2(0.3)}, {0, 2, 2, 1, 2, -1.0 / 7}};
    return g;
}

// The column's fields, row after row.
std::vector<std::string> column(const std::string &text, const std::string &name) {
    std::istringstream in(text);
    std::string line, field;
    std::getline(in, line);
    std::istringstream header(line);
    // Becomes the position of the name in the header: in a windows file with gc and mappability,
    // copy_ratio is at 8.
    std::size_t at = 0;
    while (std::getline(header, field, '\t') && field != name) ++at;
    std::vector<std::string> fields;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        // Reads one field more than the position and leaves the last one read in field, so
        // position 8 takes nine reads.
        for (std::size_t k = 0; k <= at && std::getline(row, field, '\t'); ++k) {
        }
        fields.push_back(field);
    }
    return fields;
}

// Comparing the bits tells 0.0 from -0.0, which == takes as equal; memcpy is the defined way to
// get at them.
std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct RealColumn {
    const char *format, *column;
    std::vector<double> values;  // NaN: NA
};

TEST(OutputFormats, EveryRealReadsBackToTheSameDoubleBitForBit) {
    const copyhmm::WindowTable t = small_table();
    const copyhmm::Segmentation g = small_segmentation();
    const copyhmm::FitSettings &s = g.plan.fit;
    const copyhmm::ChromosomeFit &f = g.chromosomes[0].fit;
    // The segments files have a row per segment, windows a row per window with NA where it was
    // dropped, and params a row per chromosome. In params the fitted values are NA for chr2, while
    // the settings of the whole run, such as c0 and the starting values, repeat on both rows.
    const RealColumn cases[] = {
        {"seg", "seg.mean", {std::log2(0.3), -1.0 / 7}},
        {"segments", "seg.mean", {std::log2(0.3), -1.0 / 7}},
        {"segments", "copy_ratio", {s.K[0], s.K[2]}},
        {"windows", "copy_ratio", {s.K[0], NA, s.K[2], NA}},
        {"windows", "log2_ratio", {std::log2(0.3), NA, -1.0 / 7, NA}},
        {"params", "alpha", {f.alpha, NA}},
        {"params", "beta", {f.beta, NA}},
        {"params", "r", {f.r, NA}},
        {"params", "dispersion", {f.dispersion, NA}},
        {"params", "alpha_beta_diff", {f.alpha_beta_diff, NA}},
        {"params", "c0", {s.c0, s.c0}},
        {"params", "purity", {s.purity, s.purity}},
        {"params", "unit", {g.plan.unit, g.plan.unit}},
        {"params", "alpha_start", {s.alpha, s.alpha}},
        {"params", "beta_start", {s.beta, s.beta}},
        {"params", "r_start", {s.r, s.r}},
    };
    ScratchFolder dir;
    for (const RealColumn &c : cases) {
        const std::string path = dir.file(c.format);
        copyhmm::write_output_file(*copyhmm::output_format(c.format), path, "s1", t, g);
        const std::vector<std::string> fields = column(read_file(path), c.column);
        // Checked before the loop, which indexes both lists by the same row.
        ASSERT_EQ(fields.size(), c.values.size()) << c.format << " " << c.column;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string where = std::string(c.format) + " " + c.column + " row " +
                                      std::to_string(i + 1) + ": " + fields[i];
            if (std::isnan(c.values[i])) {
                EXPECT_EQ(fields[i], "NA") << where;
                // NA is text and not a number, so strtod has nothing to read.
                continue;
            }
            char *end = nullptr;
            const double back = std::strtod(fields[i].c_str(), &end);
            // The conversion must use the whole field; trailing characters would otherwise go
            // unnoticed.
            EXPECT_EQ(*end, '\0') << where;
            EXPECT_EQ(bits(back), bits(c.values[i])) << where;
        }
    }
}

// Chromosomes longer than the pieces the windows file is formatted in, one of a single window
// and one of exactly two pieces' worth, with gc and mappability columns (NA among them); states
// log2 ratios and posteriors from a fixed random series, dropped windows and NaN log2 ratios and
// posteriors among them.
struct LongSeries {
    copyhmm::WindowTable t;
    copyhmm::Segmentation g;
};

LongSeries long_series() {
    LongSeries s;
    copyhmm::WindowTable &t = s.t;
    t.chrom_names = {"chr1", "chrM", "chr_2"};
    // chr1 has 40001 windows, chrM one and chr_2 32768. Two pieces make 32768, so chr1 fills two
    // and leaves 7233 windows for a third, while chr_2 ends exactly where a piece does.
    t.chrom_first = {0, 40001, 40002, 40002 + 32768};
    // The seed is fixed. The expected text is built from this same series, so the test does not
    // depend on how a library's distribution turns the bits into fractions.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> fraction(0, 1);
    copyhmm::Segmentation &g = s.g;
    g.plan.fit.K = {0.5, 1.0, 1.5, 2.0 / 3};
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c)
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
            // Positions start again at 7 in each chromosome, so its third window runs from 2007 to
            // 3007.
            const std::int64_t at = static_cast<std::int64_t>(i - t.chrom_first[c]) * 1000 + 7;
            t.start.push_back(at);
            t.end.push_back(at + 1000);
            t.sample.push_back(static_cast<std::int32_t>(random() % 200));
            t.control.push_back(static_cast<std::int32_t>(random() % 200));
            // A missing value draws nothing from the generator, so changing the pattern of NA also
            // changes every later value of the series.
            t.gc.push_back(i % 97 == 3 ? NA : fraction(random));
            t.mappability.push_back(i % 89 == 5 ? NA : fraction(random));
            // Gives -1 to 3: a dropped window, or one of the four states that K has entries for.
            const int state = static_cast<int>(random() % 5) - 1;
            g.state.push_back(state);
            // A dropped window has neither a log2 ratio nor a posterior; the other two conditions
            // put NaN in some kept windows too, at different rows for each column.
            g.log2_ratio.push_back(state < 0 || i % 1001 == 0 ? NA : std::log2(fraction(random)));
            g.posterior.push_back(state < 0 || i % 83 == 2 ? NA : fraction(random));
        }
    return s;
}

// The windows file as printf writes it, value after value.
std::string printf_windows(const copyhmm::WindowTable &t, const copyhmm::Segmentation &g) {
    std::string text = "chrom\tstart\tend\tsample\tcontrol\tgc\tmappability\tstate\tcopy_ratio"
                       "\tcopy_number\tlog2_ratio\tposterior\n";
    char line[512];
    // 17 significant digits are enough to give any double back. NaN needs its own case because
    // printf would write it as nan.
    const auto real = [](double v) {
        char field[32];
        std::snprintf(field, sizeof field, "%.17g", v);
        return std::isnan(v) ? std::string("NA") : std::string(field);
    };
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c)
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
            std::snprintf(line, sizeof line, "%s\t%" PRId64 "\t%" PRId64 "\t%d\t%d\t%s\t%s",
                          t.chrom_names[c].c_str(), t.start[i], t.end[i], t.sample[i],
                          t.control[i], real(t.gc[i]).c_str(), real(t.mappability[i]).c_str());
            text += line;
            const int state = g.state[i];
            if (state < 0) {
                // A dropped window keeps its counts, gc and mappability; the five NA fill state,
                // copy_ratio, copy_number, log2_ratio and posterior.
                text += "\tNA\tNA\tNA\tNA\tNA\n";
                continue;
            }
            // The ratio and copy number come from the library's own functions, so this comparison
            // tests how they are written, not how they are worked out.
            std::snprintf(line, sizeof line, "\t%d\t%s\t%d\t%s\t%s\n", state,
                          real(copyhmm::copy_ratio(g.plan.fit, state)).c_str(),
                          copyhmm::copy_number(g.plan.fit, state), real(g.log2_ratio[i]).c_str(),
                          real(g.posterior[i]).c_str());
            text += line;
        }
    return text;
}

TEST(OutputFormats, TheWindowsFileIsThePrintfFormOnAnyNumberOfThreads) {
    const LongSeries s = long_series();
    const std::string expected = printf_windows(s.t, s.g);
    ScratchFolder dir;
    // One expected text serves for all three counts, so pieces joined in the wrong order, lost or
    // repeated would show.
    for (int threads : {1, 2, 7}) {
        const std::string path = dir.file("w" + std::to_string(threads) + ".tsv");
        copyhmm::write_output_file(*copyhmm::output_format("windows"), path, "s1", s.t, s.g,
                                   nullptr, threads);
        // EXPECT_TRUE keeps a failure from printing two texts of more than 70000 lines.
        EXPECT_TRUE(read_file(path) == expected) << threads << " threads";
    }
}

// Every format written where no byte may be written (a file size limit of 0): the earlier file
// stays as it was, no temporary file is left, and the error names the path.
TEST(OutputFormats, AFailedWriteLeavesTheEarlierFileAsItWas) {
    const copyhmm::WindowTable t = small_table();
    const copyhmm::Segmentation g = small_segmentation();
    constexpr int kFailedAsExpected = 3;
    // Goes through the library's own list, so a format added there is tested without a change
    // here.
    for (const copyhmm::OutputFormat &format : copyhmm::output_formats()) {
        ScratchFolder dir;
        const std::string path = dir.file(std::string("out") + format.suffix);
        write_file(path, "an earlier run\n");
        const auto before = dir.listing();
        const auto outcome = copyhmm_test::run_in_child(
            [&] {
                // Set in the child only, as a lowered hard limit cannot be raised again by an
                // ordinary process. With SIGXFSZ ignored, the failed write returns an error
                // instead of ending the child.
                const rlimit none = {0, 0};
                ::signal(SIGXFSZ, SIG_IGN);
                if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return;
                try {
                    copyhmm::write_output_file(format, path, "s1", t, g);
                } catch (const copyhmm::AtomicFileError &e) {
                    // Written without a line end, so that the parent can compare the whole of
                    // standard error with the message.
                    std::fputs(e.what(), stderr);
                    // Only a failure in the write step counts; one in creating the temporary file
                    // would leave the status different and fail the test.
                    if (e.step == copyhmm::AtomicFileError::Step::write) _exit(kFailedAsExpected);
                }
            },
            60);
        EXPECT_EQ(outcome.exit_status, kFailedAsExpected) << format.name;
        EXPECT_EQ(outcome.stderr_text, "cannot write '" + path + "': File too large");
        EXPECT_EQ(dir.listing(), before) << format.name;
        EXPECT_EQ(read_file(path), "an earlier run\n") << format.name;
    }
}

}  // namespace
