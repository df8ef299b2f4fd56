// Reading the window table: columns found by name, and every malformed file refused with the
// line that is wrong.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_run.h"
#include "errors.h"
#include "window_table.h"

namespace {

using cli_test::ScratchDir;
using cli_test::write_file;

// The accepted case. Columns sit in an unusual order with an extra 'note' column, so reading by
// position would fail, and chr2 comes before chr1, so sorting the chromosomes by name would fail
// too.
TEST(WindowTable, FindsColumnsByNameAndGroupsChromosomesInFileOrder) {
    ScratchDir dir;
    // The lines end in CRLF and 'sample' is the last column, so a carriage return left on the line
    // would end up in the header name and in the counts.
    write_file(dir.file("t.tsv"),
               "control\tchrom\tnote\tstart\tend\tsample\r\n"
               "4\tchr2\tx\t0\t100\t7\r\n"
               "5\tchr2\tx\t100\t200\t0\r\n"
               "0\tchr1\ty\t0\t50\t2147483647\r\n");
    const auto t = cli::read_window_table(dir.file("t.tsv"));
    // ASSERT rather than EXPECT, because the lines below index into the vector.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "chr2");
    ASSERT_EQ(t[0].windows.size(), 2u);
    EXPECT_EQ(t[0].windows[1].start, 100);
    EXPECT_EQ(t[0].windows[1].end, 200);
    // Counts run parallel to the windows: entry i of sample and control belongs to windows[i].
    EXPECT_EQ(t[0].sample, (std::vector<int>{7, 0}));
    EXPECT_EQ(t[0].control, (std::vector<int>{4, 5}));
    EXPECT_EQ(t[1].name, "chr1");
    // The largest count accepted. Control is 0 on that row, so sample + control also stays at the
    // limit of 2147483647.
    EXPECT_EQ(t[1].sample, (std::vector<int>{2147483647}));
    EXPECT_EQ(t[1].control, (std::vector<int>{0}));
}

struct BadTable {
    // Becomes part of the test's name, so it must be unique and hold only characters valid there.
    const char *name;
    // A std::string, not a C string, so that a case can carry a NUL byte inside its text.
    std::string text;
    // A fragment that must occur in the error, not the whole message.
    const char *message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadTable &c, std::ostream *os) { *os << c.name; }

class WindowTableRefuses : public ::testing::TestWithParam<BadTable> {};

// Passes only if a WorkError is thrown: a normal return reaches FAIL, and an exception of another
// type is not caught here.
TEST_P(WindowTableRefuses, NamingTheLine) {
    ScratchDir dir;
    write_file(dir.file("t.tsv"), GetParam().text);
    try {
        cli::read_window_table(dir.file("t.tsv"));
        FAIL() << "accepted";
    } catch (const cli::WorkError &e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

#define HEAD "chrom\tstart\tend\tsample\tcontrol\n"

// Limits are probed one step past: 2147483600 + 48 = 2147483648, one too many, though each count
// alone is allowed. NulByte passes an explicit length, since the string would otherwise end at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTableRefuses,
    ::testing::Values(
        BadTable{"Empty", "", "line 0: the file is empty"},
        BadTable{"NoHeader", "chr1\t0\t100\t1\t2\n", "line 1: the header must name the column 'chrom'"},
        BadTable{"ColumnTwice", "chrom\tstart\tend\tsample\tcontrol\tsample\n",
                 "the column 'sample' once"},
        BadTable{"TooFewFields", HEAD "chr1\t0\t100\t1\t2\nchr1\t100\t200\t1\n",
                 "line 3: expected 5 tab-separated fields, found 4"},
        BadTable{"TooManyFields", HEAD "chr1\t0\t100\t1\t2\t9\n",
                 "line 2: expected 5 tab-separated fields, found 6"},
        BadTable{"SpacesNotTabs", HEAD "chr1 0 100 1 2\n", "line 2: expected 5"},
        BadTable{"CountNotANumber", HEAD "chr1\t0\t100\tabc\t2\n",
                 "line 2: column 'sample': 'abc' is not an integer from 0 to 2147483647"},
        BadTable{"CountFraction", HEAD "chr1\t0\t100\t1\t2.5\n", "line 2: column 'control': '2.5'"},
        BadTable{"CountNegative", HEAD "chr1\t0\t100\t-1\t2\n", "column 'sample': '-1'"},
        BadTable{"CountTooLarge", HEAD "chr1\t0\t100\t2147483648\t2\n", "'2147483648'"},
        BadTable{"CountsSumTooLarge", HEAD "chr1\t0\t100\t2147483600\t48\n",
                 "line 2: sample + control must not exceed 2147483647 reads in a window"},
        BadTable{"CountEmpty", HEAD "chr1\t0\t100\t\t2\n", "column 'sample': ''"},
        BadTable{"StartNotANumber", HEAD "chr1\t1e3\t2000\t1\t2\n", "line 2: column 'start': '1e3'"},
        BadTable{"EndNotAfterStart", HEAD "chr1\t100\t100\t1\t2\n",
                 "line 2: end 100 is not greater than start 100"},
        BadTable{"EmptyChrom", HEAD "\t0\t100\t1\t2\n", "line 2: column 'chrom' is empty"},
        BadTable{"StartsGoBack", HEAD "chr1\t100\t200\t1\t2\nchr1\t0\t100\t1\t2\n",
                 "line 3: start 0 is below the start 100"},
        BadTable{"StartRepeats", HEAD "chr1\t100\t200\t1\t2\nchr1\t100\t150\t1\t2\n",
                 "line 3: start 100 repeats the start 100 of the line before"},
        BadTable{"ChromosomeSplit",
                 HEAD "chr1\t0\t100\t1\t2\nchr2\t0\t100\t1\t2\nchr1\t100\t200\t1\t2\n",
                 "line 4: chromosome 'chr1' appears again after other chromosomes"},
        BadTable{"HeaderOnly", HEAD, "holds no windows"},
        BadTable{"NulByte", std::string(HEAD "chr1\t0\t1\0\t1\t2\n", sizeof HEAD + 11),
                 "line 2: holds a NUL byte"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WindowTable, MissingFileIsAWorkError) {
    try {
        cli::read_window_table("/nonexistent/t.tsv");
        FAIL() << "accepted";
    } catch (const cli::WorkError &e) {
        // Compared in full, unlike the fragments above: the path and the system's reason must both
        // appear, with no line number.
        EXPECT_STREQ(e.what(),
                     "cannot open window table '/nonexistent/t.tsv': No such file or directory");
    }
}

}  // namespace
