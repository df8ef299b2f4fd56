// The window table's one set of rules: the forms that tools write read as the same windows, and
// every broken table is refused naming its line (or window) and column, from text, from files
// and from R's columns alike.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "table/join.h"
#include "table/numbers.h"
#include "table/window_table.h"

namespace {

using copyhmm::TableError;
using copyhmm::WindowTable;

// The windows every accepted form below spells: two chromosomes, the second's counts adding up
// to the most a window may hold.
WindowTable expected_table() {
    WindowTable t;
    t.chrom_names = {"chr1", "chr2"};
    // Each entry is the index of a chromosome's first window, with the number of windows as a last
    // entry: chr1 holds windows 0 and 1, chr2 window 2, and entry i + 1 is where chromosome i
    // stops.
    t.chrom_first = {0, 2, 3};
    t.start = {0, 100000, 0};
    t.end = {100000, 200000, 100000};
    t.sample = {12, 0, 3};
    t.control = {10, 7, 2147483644};
    return t;
}

// Compares member by member without stopping, so a failure shows which columns differ. The
// optional columns gc, n_fraction and mappability are not compared here; the covariate tests look
// at those.
void expect_same(const WindowTable &got, const WindowTable &want) {
    EXPECT_EQ(got.chrom_names, want.chrom_names);
    EXPECT_EQ(got.chrom_first, want.chrom_first);
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.end, want.end);
    EXPECT_EQ(got.sample, want.sample);
    EXPECT_EQ(got.control, want.control);
}

// `text` compressed as one gzip member.
std::string gzip(const std::string &text) {
    // Zeroed members make zlib use its own allocator, and they must be set before deflateInit2
    // reads them.
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    EXPECT_EQ(
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    // deflateBound gives the most bytes the output can take, so the single deflate call with
    // Z_FINISH below is enough and must return Z_STREAM_END. The string is cut to the bytes really
    // written afterwards.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// How a case's text is stored before it is read.
enum class Packing { plain, gzip, gzip_members, gzip_zero_padded, gzip_garbage_after, gzip_truncated, gzip_damaged };

// Stores a case's text in the chosen way. The first four packings must still read as the same
// table; the last three each break the gzip data in a different place, so that each has its own
// refusal message.
std::string packed(const std::string &text, Packing p) {
    switch (p) {
        case Packing::plain:
            return text;
        case Packing::gzip:
            return gzip(text);
        case Packing::gzip_members:  // as bgzip writes: a member per block
            // The cut falls by bytes, not by lines. For HEAD ROWS it comes at byte 50 of 101, just
            // before the line end of the first row, so a reader has to join the members' output
            // before it looks for lines.
            return gzip(text.substr(0, text.size() / 2)) + gzip(text.substr(text.size() / 2));
        case Packing::gzip_zero_padded:  // as tape and block devices leave it
            return gzip(text) + std::string(512, '\0');
        case Packing::gzip_garbage_after:
            return gzip(text) + "not gzip";
        case Packing::gzip_truncated: {
            const std::string z = gzip(text);
            // A gzip member ends in eight bytes, a four-byte checksum and a four-byte length.
            // Dropping six leaves the compressed rows whole and only the trailer short, so the
            // table must be refused even though all its text can be decompressed.
            return z.substr(0, z.size() - 6);
        }
        case Packing::gzip_damaged: {
            std::string z = gzip(text);
            // The fifth byte from the end is the last byte of the checksum, just before the four
            // bytes of length. An exclusive or with a value other than 0 is sure to change it,
            // while the rows themselves still decompress.
            z[z.size() - 5] ^= 0x5a;  // the stored checksum no longer matches
            return z;
        }
    }
    // No enumerator gets here, as each case returns; the line gives the function a value on the
    // path after the switch.
    return text;
}

// The name passed here is what the reader puts at the start of its messages, which is why the
// expected messages below begin with t.tsv.
WindowTable parse(const std::string &bytes) {
    return copyhmm::parse_window_table(bytes.data(), bytes.size(), "t.tsv");
}

// These are macros and not constants because adjacent string literals join at compile time: HEAD
// "c\t0..." is then one literal, which also lets bytes() see its full length.
#define HEAD "chrom\tstart\tend\tsample\tcontrol\n"
#define HEAD_GC "chrom\tstart\tend\tsample\tcontrol\tgc\n"
#define ROWS "chr1\t0\t100000\t12\t10\nchr1\t100000\t200000\t0\t7\nchr2\t0\t100000\t3\t2147483644\n"

// One accepted form of the table. The name becomes the suffix of the test's name, so it may hold
// only letters, digits and underscores and must not repeat within the suite.
struct ValidTable {
    const char *name;
    std::string text;
    Packing packing = Packing::plain;
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failing case would be shown as raw bytes.
void PrintTo(const ValidTable &c, std::ostream *os) { *os << c.name; }

class WindowTableAccepts : public ::testing::TestWithParam<ValidTable> {};

TEST_P(WindowTableAccepts, TheSameWindows) {
    // Catching the error here puts the reader's own message, with its line and column, into the
    // failure instead of a bare report of an exception.
    try {
        expect_same(parse(packed(GetParam().text, GetParam().packing)), expected_table());
    } catch (const TableError &e) {
        FAIL() << e.what();
    }
}

// Every form must spell the three windows of expected_table. With write.table's row names the rows
// have 6 fields under a header of 5, so the first field is a row name and the columns shift by
// one. Among the other spellings, 1000000e-1 is 100000, 0e7 is 0 and -0 is 0. A new form needs the
// same windows, whatever other columns it carries.
INSTANTIATE_TEST_SUITE_P(
    Forms, WindowTableAccepts,
    ::testing::Values(
        ValidTable{"plain", HEAD ROWS},
        // write.table(x, sep = "\t"): quoted, row names under a header one field short, 1e+05.
        ValidTable{"write_table_row_names",
                   "\"chrom\"\t\"start\"\t\"end\"\t\"sample\"\t\"control\"\n"
                   "\"1\"\t\"chr1\"\t0\t1e+05\t12\t10\n"
                   "\"2\"\t\"chr1\"\t1e+05\t2e+05\t0\t7\n"
                   "\"3\"\t\"chr2\"\t0\t1e+05\t3\t2147483644\n"},
        // write.table(x, sep = "\t", col.names = NA): the row names' column has an empty name.
        ValidTable{"write_table_col_names_na",
                   "\"\"\tchrom\tstart\tend\tsample\tcontrol\n"
                   "1\tchr1\t0\t100000\t12\t10\n2\tchr1\t100000\t200000\t0\t7\n"
                   "3\tchr2\t0\t100000\t3\t2147483644\n"},
        ValidTable{"gzip", HEAD ROWS, Packing::gzip},
        ValidTable{"gzip_members", HEAD ROWS, Packing::gzip_members},
        ValidTable{"gzip_zero_padded", HEAD ROWS, Packing::gzip_zero_padded},
        ValidTable{"byte_order_mark", "\xEF\xBB\xBF" HEAD ROWS},
        ValidTable{"crlf",
                   "chrom\tstart\tend\tsample\tcontrol\r\nchr1\t0\t100000\t12\t10\r\n"
                   "chr1\t100000\t200000\t0\t7\r\nchr2\t0\t100000\t3\t2147483644\r\n"},
        ValidTable{"trailing_blank_lines", HEAD ROWS "\n\r\n  \n\t\n"},
        ValidTable{"no_last_line_end", HEAD "chr1\t0\t100000\t12\t10\nchr1\t100000\t200000\t0\t7\n"
                                            "chr2\t0\t100000\t3\t2147483644"},
        ValidTable{"spaces_and_quotes",
                   " chrom \t\"start\"\t end\t\" sample \"\tcontrol\n"
                   " chr1\t 0\t\"100000\"\t 12 \t\"10\"\n\"chr1\"\t100000 \t200000\t0\t7\n"
                   "\" chr2 \"\t0\t100000\t\"3\"\t 2147483644\n"},
        ValidTable{"whole_numbers_written_otherwise",
                   HEAD "chr1\t0.0\t1.0e5\t12.00\t1E1\nchr1\t100000.\t2E+05\t0e7\t+7\n"
                        "chr2\t-0\t1000000e-1\t0003\t2147483644.0\n"},
        ValidTable{"other_columns_in_any_order",
                   "gc\tcontrol\tend\tchrom\tsample\tstart\tnote\n"
                   "0.4\t10\t100000\tchr1\t12\t0\t\n0.5\t7\t200000\tchr1\t0\t100000\tx\n"
                   "0.6\t2147483644\t100000\tchr2\t3\t0\ty y\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WindowTableAccepts, TheLargestCoordinatesAndCountsAndTouchingWindows) {
    // Each count at its limit stands beside a 0, because the two counts of a window may add up to
    // at most 2147483647. The second window starts at 10, where the first ends: touching is
    // allowed, overlapping is not.
    const WindowTable t =
        parse(HEAD "c\t0\t10\t2147483647\t0\nc\t10\t9007199254740992\t0\t2147483647\n");
    EXPECT_EQ(t.end, (std::vector<std::int64_t>{10, 9007199254740992}));
    EXPECT_EQ(t.sample, (std::vector<std::int32_t>{2147483647, 0}));
    EXPECT_EQ(t.control, (std::vector<std::int32_t>{0, 2147483647}));
}

// The optional columns' values as read, NaN shown as NA, so that whole columns compare at once.
std::vector<std::string> shown(const std::vector<double> &v) {
    std::vector<std::string> out;
    // NaN is unequal to itself, so comparing the vectors of doubles directly would fail on every
    // NA. std::to_string writes six decimals, so 0.25 becomes 0.250000 and differences beyond the
    // sixth decimal do not show.
    for (double x : v) out.push_back(std::isnan(x) ? "NA" : std::to_string(x));
    return out;
}

// A column the header lacks must leave an empty vector, which is different from a column of NAs.
// In the second case the optional columns come first: the quoted .5 is mappability 0.5, and 2.5e-1
// between spaces is gc 0.25. In the row_names case the rows have 7 fields under 6 names, so the
// optional column has to shift along with the required ones.
TEST(WindowTableCovariates, ReadWhereverTheyStandAsFractionsOrNA) {
    const struct {
        const char *name;
        std::string text;
        std::vector<std::string> gc, n_fraction, mappability;  // empty: no such column
    } cases[] = {
        {"all_three",
         "chrom\tstart\tend\tsample\tcontrol\tgc\tn_fraction\tmappability\n"
         "c\t0\t100\t1\t1\t0.25\t0\t1\nc\t100\t200\t1\t1\tNA\t1\tNA\n",
         {"0.250000", "NA"}, {"0.000000", "1.000000"}, {"1.000000", "NA"}},
        {"before_the_required_and_written_otherwise",
         "mappability\tgc\t" HEAD "\" .5\"\t 2.5e-1 \tc\t0\t100\t1\t1\n+1\t-0\tc\t100\t200\t1\t1\n",
         {"0.250000", "0.000000"}, {}, {"0.500000", "1.000000"}},
        {"row_names", "\"chrom\"\t\"start\"\t\"end\"\t\"sample\"\t\"control\"\t\"n_fraction\"\n"
                      "\"1\"\t\"c\"\t0\t100\t1\t1\tNA\n",
         {}, {"NA"}, {}},
        {"none", HEAD "c\t0\t100\t1\t1\n", {}, {}, {}},
    };
    for (const auto &c : cases) {
        // The try block sits inside the loop, and ADD_FAILURE does not return, so one refused case
        // is reported and the rest still run.
        try {
            const WindowTable t = parse(c.text);
            EXPECT_EQ(shown(t.gc), c.gc) << c.name;
            EXPECT_EQ(shown(t.n_fraction), c.n_fraction) << c.name;
            EXPECT_EQ(shown(t.mappability), c.mappability) << c.name;
        } catch (const TableError &e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
    // "-0" reads as 0, not as a negative zero that an output would write as "-0".
    EXPECT_FALSE(std::signbit(parse(HEAD_GC "c\t0\t100\t1\t1\t-0\n").gc[0]));
}

// One table to refuse, with the text its message must contain. The text is packed just before
// reading, so a case can combine a fault in the rows with gzip, or a good table with broken gzip
// data.
struct BadTable {
    const char *name;
    std::string text;
    const char *message;  // the whole message, or a distinctive part of it
    Packing packing = Packing::plain;
};

void PrintTo(const BadTable &c, std::ostream *os) { *os << c.name; }

// Fails if the bytes are accepted, and also if they are refused for another reason, since the
// message must contain the expected part. An exception of another type is not caught here and
// fails the test as well.
void expect_refusal(const std::string &bytes, const std::string &message) {
    try {
        parse(bytes);
        ADD_FAILURE() << "accepted; expected: " << message;
    } catch (const TableError &e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

class WindowTableRefuses : public ::testing::TestWithParam<BadTable> {};

TEST_P(WindowTableRefuses, NamingTheLineAndColumn) {
    expect_refusal(packed(GetParam().text, GetParam().packing), GetParam().message);
}

// Every byte of a literal, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // The length is passed explicitly because a string built from the pointer alone would stop at
    // the first NUL. N counts the literal's closing NUL, which the - 1 leaves out.
    return std::string(literal, N - 1);
}

// A table whose line 3 holds a NUL byte.
#define WITH_NUL bytes(HEAD "c\t0\t100\t1\t1\nc\t100\t200\t1\0\t1\n")
// The ends of the range messages, kept once and joined to the literal before them. A change to a
// limit or to the wording in the reader has to be made here too.
#define COUNT_RANGE "is not a whole count from 0 to 2147483647"
#define COORDINATE_RANGE "is not a whole number from 0 to 9007199254740992"
#define FRACTION_RANGE "is not a fraction from 0 to 1 (or NA)"

INSTANTIATE_TEST_SUITE_P(
    Tables, WindowTableRefuses,
    ::testing::Values(
        BadTable{"empty", "",
                 "t.tsv: the table is empty; its first line must be a header naming the columns "
                 "chrom, start, end, sample and control"},
        BadTable{"no_header", "chr1\t0\t100\t1\t1\n",
                 "t.tsv, line 1: the header lacks the columns 'chrom', 'start', 'end', 'sample' "
                 "and 'control'"},
        BadTable{"missing_column", "chrom\tstart\tend\tsample\nchr1\t0\t100\t1\n",
                 "t.tsv, line 1: the header lacks the column 'control';"},
        BadTable{"column_twice", "chrom\tsample\tstart\tend\tsample\tcontrol\n",
                 "t.tsv, line 1: column 'sample' appears twice in the header"},
        BadTable{"header_only", HEAD "\n", "t.tsv: the table holds no windows"},
        BadTable{"short_row", HEAD "c\t0\t100\t1\t1\nc\t100\t200\t1\n",
                 "t.tsv, line 3: 4 tab-separated fields where the rows have 5 (the header's "
                 "columns)"},
        BadTable{"row_name_missing",
                 "chrom\tstart\tend\tsample\tcontrol\n1\tc\t0\t100\t1\t1\n"
                 "c\t100\t200\t1\t1\n",
                 "t.tsv, line 3: 5 tab-separated fields where the rows have 6 (a row name and "
                 "the header's 5 columns)"},
        BadTable{"blank_line_inside", HEAD "c\t0\t100\t1\t1\n\nc\t100\t200\t1\t1\n",
                 "t.tsv, line 3: a blank line with rows after it (line 4); blank lines may only "
                 "end the table"},
        BadTable{"empty_chrom", HEAD "c\t0\t100\t1\t1\n\"\"\t100\t200\t1\t1\n",
                 "t.tsv, line 3, column 'chrom': the chromosome name is empty"},
        BadTable{"fractional_count", HEAD "c\t0\t100\t3.5\t1\n",
                 "t.tsv, line 2, column 'sample': '3.5' " COUNT_RANGE},
        BadTable{"negative_count", HEAD "c\t0\t100\t1\t-1\n",
                 "t.tsv, line 2, column 'control': '-1' " COUNT_RANGE},
        BadTable{"word_count", HEAD "c\t0\t100\tabc\t1\n", "column 'sample': 'abc' " COUNT_RANGE},
        BadTable{"na_count", HEAD "c\t0\t100\tNA\t1\n", "column 'sample': 'NA' " COUNT_RANGE},
        BadTable{"empty_count", HEAD "c\t0\t100\t \t1\n",
                 "column 'sample': an empty field " COUNT_RANGE},
        BadTable{"count_above_int", HEAD "c\t0\t100\t2147483648\t0\n",
                 "column 'sample': '2147483648' " COUNT_RANGE},
        BadTable{"small_exponent_count", HEAD "c\t0\t100\t1e-1\t0\n",
                 "column 'sample': '1e-1' " COUNT_RANGE},
        BadTable{"counts_together_too_many", HEAD "c\t0\t100\t2147483000\t648\n",
                 "t.tsv, line 2, columns 'sample' and 'control': together 2147483648 reads, "
                 "more than 2147483647 in a window"},
        BadTable{"fractional_coordinate", HEAD "c\t0\t100.5\t1\t1\n",
                 "t.tsv, line 2, column 'end': '100.5' " COORDINATE_RANGE},
        BadTable{"negative_coordinate", HEAD "c\t-5\t100\t1\t1\n",
                 "t.tsv, line 2, column 'start': '-5' " COORDINATE_RANGE},
        // Read through a double, both would round to 2^53 and pass.
        BadTable{"coordinate_above_2_53", HEAD "c\t0\t9007199254740993\t1\t1\n",
                 "column 'end': '9007199254740993' " COORDINATE_RANGE},
        BadTable{"scientific_coordinate_above_2_53", HEAD "c\t0\t9.007199254740993e15\t1\t1\n",
                 "column 'end': '9.007199254740993e15' " COORDINATE_RANGE},
        BadTable{"start_is_end", HEAD "c\t100\t100\t1\t1\n",
                 "t.tsv, line 2, column 'end': end 100 is not above start 100; a window must end "
                 "after it starts"},
        BadTable{"overlap", HEAD "c\t0\t100\t1\t1\nc\t50\t150\t1\t1\n",
                 "t.tsv, line 3, column 'start': start 50 is below the end 100 of the window "
                 "before (line 2); the windows of a chromosome must be in increasing order and "
                 "must not overlap"},
        BadTable{"decreasing", HEAD "c\t100\t200\t1\t1\nc\t0\t100\t1\t1\n",
                 "t.tsv, line 3, column 'start': start 0 is below the end 200"},
        // A window wider than its neighbours: its midpoint lies past the next one's.
        BadTable{"wide_window", HEAD "c\t0\t100\t1\t1\nc\t100\t1000\t1\t1\nc\t200\t300\t1\t1\n",
                 "t.tsv, line 4, column 'start': start 200 is below the end 1000"},
        BadTable{"split_chromosome",
                 HEAD "chr1\t0\t100\t1\t1\nchr2\t0\t100\t1\t1\nchr1\t100\t200\t1\t1\n",
                 "t.tsv, line 4, column 'chrom': chromosome chr1 appears again after chr2; the "
                 "windows of a chromosome must be together"},
        BadTable{"nul_byte", WITH_NUL, "t.tsv, line 3: holds a NUL byte; this is not a text table"},
        BadTable{"nul_byte_in_gzip", WITH_NUL, "t.tsv, line 3: holds a NUL byte", Packing::gzip},
        BadTable{"gzip_truncated", HEAD ROWS,
                 "t.tsv: the gzip-compressed data end early; the file is truncated",
                 Packing::gzip_truncated},
        BadTable{"gzip_garbage_after", HEAD ROWS,
                 "t.tsv: the gzip-compressed data are damaged (incorrect header check)",
                 Packing::gzip_garbage_after},
        BadTable{"gzip_damaged", HEAD ROWS,
                 "t.tsv: the gzip-compressed data are damaged (incorrect data check)",
                 Packing::gzip_damaged},
        BadTable{"gc_above_one", "chrom\tstart\tend\tsample\tcontrol\tgc\nc\t0\t100\t1\t1\t0.5\n"
                 "c\t100\t200\t1\t1\t1.2\n",
                 "t.tsv, line 3, column 'gc': '1.2' is not a fraction from 0 to 1 (or NA)"},
        BadTable{"negative_n_fraction", "n_fraction\t" HEAD "-0.1\tc\t0\t100\t1\t1\n",
                 "t.tsv, line 2, column 'n_fraction': '-0.1' " FRACTION_RANGE},
        BadTable{"empty_mappability", "chrom\tstart\tend\tsample\tcontrol\tmappability\n"
                 "c\t0\t100\t1\t1\t\n",
                 "t.tsv, line 2, column 'mappability': an empty field " FRACTION_RANGE},
        BadTable{"nan_gc", "chrom\tstart\tend\tsample\tcontrol\tgc\nc\t0\t100\t1\t1\tNaN\n",
                 "column 'gc': 'NaN' " FRACTION_RANGE},
        BadTable{"inf_gc", "chrom\tstart\tend\tsample\tcontrol\tgc\nc\t0\t100\t1\t1\tInf\n",
                 "column 'gc': 'Inf' " FRACTION_RANGE},
        BadTable{"percent_gc", "chrom\tstart\tend\tsample\tcontrol\tgc\nc\t0\t100\t1\t1\t41\n",
                 "column 'gc': '41' " FRACTION_RANGE},
        BadTable{"word_gc", "chrom\tstart\tend\tsample\tcontrol\tgc\nc\t0\t100\t1\t1\tlow\n",
                 "column 'gc': 'low' " FRACTION_RANGE},
        BadTable{"gc_twice", "gc\tchrom\tstart\tend\tsample\tcontrol\tgc\n",
                 "t.tsv, line 1: column 'gc' appears twice in the header"},
        // The row's numbers are read in the order of the rules' columns, whatever the header's.
        BadTable{"count_before_gc", "gc\t" HEAD "2\tc\t0\t100\t1.5\t1\n",
                 "t.tsv, line 2, column 'sample': '1.5' " COUNT_RANGE},
        BadTable{"error_inside_gzip", HEAD "c\t0\t100\t3.5\t1\n",
                 "t.tsv, line 2, column 'sample': '3.5' " COUNT_RANGE, Packing::gzip},
        // Lines are counted as in the file, past a byte-order mark and CRLF line ends.
        BadTable{"line_after_mark_and_crlf",
                 "\xEF\xBB\xBF"
                 "chrom\tstart\tend\tsample\tcontrol\r\nc\t0\t100\t1\t1\r\n"
                 "c\t100\t200\t1\t2.5\r\n",
                 "t.tsv, line 3, column 'control': '2.5' " COUNT_RANGE}),
    [](const auto &info) { return std::string(info.param.name); });

// A scratch file, removed at the end of the test.
class ScratchFile {
public:
    // The process id in the name keeps test processes that run at the same time apart. The
    // constructor only makes up the path and creates nothing, so a ScratchFile that is never
    // written stands for a file that does not exist.
    explicit ScratchFile(const std::string &name)
        : path_(::testing::TempDir() + "copyhmm_" + std::to_string(getpid()) + "_" + name) {}
    // Removing a file that was never written just fails, and the result is ignored.
    ~ScratchFile() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }
    // The ASSERT macros leave only this function, not the test that called it, and they need it to
    // return void.
    void write(const std::string &bytes) const {
        std::FILE *f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }

private:
    std::string path_;
};

// n rows of 1 kb windows on chrom from `first` kb on, each ending `end` ("\n", "\r\n", or
// "\t0.25\n" with a gc column).
std::string rows_of(const char *chrom, int first, int n, const char *end = "\n") {
    std::string text;
    for (int i = first; i < first + n; ++i)
        text += std::string(chrom) + "\t" + std::to_string(1000 * i) + "\t" +
                std::to_string(1000 * i + 1000) + "\t" + std::to_string(i % 97) + "\t" +
                std::to_string(i % 89 + 1) + end;
    return text;
}

// A table's every column as text.
std::string table_text(const WindowTable &t) {
    std::string text;
    for (const std::string &name : t.chrom_names) text += name + ",";
    for (std::size_t i = 0; i < t.size(); ++i)
        text += std::to_string(t.start[i]) + " " + std::to_string(t.end[i]) + " " +
                std::to_string(t.sample[i]) + " " + std::to_string(t.control[i]) + " " +
                (t.gc.empty() ? "" : shown({t.gc[i]})[0]) + ";";
    for (std::size_t b : t.chrom_first) text += std::to_string(b) + ",";
    return text;
}

// What a reading of bytes on `threads` threads gives: the table's every column as text, or the
// refusal's message.
std::string outcome(const std::string &bytes, int threads) {
    try {
        return table_text(copyhmm::parse_window_table(bytes.data(), bytes.size(), "t.tsv", threads));
    } catch (const TableError &e) {
        return std::string("refused: ") + e.what();
    }
}

// A long table is read in pieces on several threads: the same windows, or the same refusal
// word for word, as read line by line, wherever in the table the fault lies.
TEST(WindowTablePieces, ReadAsLineByLine) {
    const std::string a = rows_of("chrA", 0, 30000), b = rows_of("chrB", 0, 30000);
    const struct {
        const char *name;
        std::string text;
        bool refused;
    } cases[] = {
        {"valid", HEAD + a + b, false},
        {"gc_crlf_row_names_trailing_blanks",
         "chrom\tstart\tend\tsample\tcontrol\tgc\r\n" +
             [] {
                 std::string rows = rows_of("chrA", 0, 40000, "\t0.25\r\n"), named;
                 for (std::size_t at = 0, i = 1; at < rows.size(); ++i) {
                     const std::size_t nl = rows.find('\n', at) + 1;
                     named += std::to_string(i) + "\t" + rows.substr(at, nl - at);
                     at = nl;
                 }
                 return named;
             }() + "\n \t\r\n\n",
         false},
        {"bad_count_late", HEAD + a + b + "chrB\t30000000\t30001000\t-1\t1\n", true},
        {"short_row_late", HEAD + a + b + "chrB\t30000000\t30001000\t1\n", true},
        {"overlap_late", HEAD + a + b + "chrB\t29999500\t30001000\t1\t1\n", true},
        {"chromosome_again", HEAD + a + b + rows_of("chrA", 30000, 10), true},
        {"overlap_before_bad_count",
         HEAD + a + "chrA\t100\t200\t1\t1\n" + b + "chrB\t30000000\t30001000\tx\t1\n", true},
        {"blank_line_inside", HEAD + a + "\n" + b, true},
        {"nul_bytes_the_first_named",
         HEAD + a + b.substr(0, 500000) + std::string("\0", 1) + b.substr(500000) + a.substr(0, 20) +
             std::string("\0", 1),
         true},
    };
    for (const auto &c : cases) {
        const std::string one = outcome(c.text, 1);
        EXPECT_EQ(one.rfind("refused: ", 0) == 0, c.refused) << c.name << ": " << one.substr(0, 200);
        EXPECT_EQ(outcome(c.text, 8), one) << c.name;
        EXPECT_EQ(outcome(c.text, 3), one) << c.name;
    }
}

// Pieces read apart join into one table only where their windows obey the rules across the
// joins: a chromosome continued from the piece before must not overlap its last window, and a
// chromosome followed by another must not come back in a later piece.
TEST(WindowTablePieces, JoinWithTheRulesAcrossPieces) {
    // A piece of windows: chromosome names, each with its windows' starts (1 kb wide).
    using Layout = std::vector<std::pair<std::string, std::vector<std::int64_t>>>;
    const auto piece = [](const Layout &layout) {
        WindowTable t;
        t.chrom_first.push_back(0);
        for (const auto &chrom : layout) {
            if (!t.chrom_names.empty()) t.chrom_first.push_back(t.size());
            t.chrom_names.push_back(chrom.first);
            for (std::int64_t s : chrom.second) {
                t.start.push_back(s);
                t.end.push_back(s + 1000);
                t.sample.push_back(static_cast<std::int32_t>(s / 1000));
                t.control.push_back(1);
            }
        }
        t.chrom_first.push_back(t.size());
        return t;
    };
    const struct {
        const char *name;
        std::vector<Layout> pieces;
        bool joined;
        std::vector<std::string> names;
        std::vector<std::size_t> first;
    } cases[] = {
        {"continued_touching", {{{"a", {0, 1000}}}, {{"a", {2000}}, {"b", {0}}}}, true,
         {"a", "b"}, {0, 3, 4}},
        {"new_chromosome_at_the_join", {{{"a", {0}}}, {{"b", {0, 5000}}}}, true, {"a", "b"},
         {0, 1, 3}},
        {"empty_pieces_between", {{{"a", {0}}}, {}, {}, {{"a", {1000}}, {"b", {0}}}}, true,
         {"a", "b"}, {0, 2, 3}},
        {"continued_overlapping", {{{"a", {0, 1000}}}, {{"a", {1500}}}}, false, {}, {}},
        {"continued_over_an_empty_piece_overlapping", {{{"a", {5000}}}, {}, {{"a", {4500}}}},
         false, {}, {}},
        {"chromosome_back_in_a_later_piece", {{{"a", {0}}, {"b", {0}}}, {{"a", {9000}}}}, false,
         {}, {}},
        {"chromosome_back_later_in_a_piece", {{{"a", {0}}}, {{"b", {0}}, {"a", {9000}}}}, false,
         {}, {}},
    };
    for (const auto &c : cases)
        for (int threads : {1, 3}) {
            std::vector<WindowTable> pieces;
            for (const Layout &layout : c.pieces) pieces.push_back(piece(layout));
            WindowTable joined;
            ASSERT_EQ(copyhmm::table::join_pieces(pieces, {}, threads, joined), c.joined) << c.name;
            if (!c.joined) continue;
            EXPECT_EQ(joined.chrom_names, c.names) << c.name;
            EXPECT_EQ(joined.chrom_first, c.first) << c.name;
            std::vector<std::int64_t> starts;
            for (const Layout &layout : c.pieces)
                for (const auto &chrom : layout)
                    starts.insert(starts.end(), chrom.second.begin(), chrom.second.end());
            EXPECT_EQ(joined.start, starts) << c.name;
            ASSERT_EQ(joined.sample.size(), starts.size()) << c.name;
            EXPECT_EQ(joined.end.back(), starts.back() + 1000) << c.name;
        }
}

// A file large enough to be read in parts side by side gives the table read in one piece,
// from its path and from a descriptor whose first bytes were read already (what is left).
TEST(WindowTableFile, ReadInPartsAsWhole) {
    const std::string text = HEAD + rows_of("chrA", 0, 150000) + rows_of("chrB", 0, 150000);
    ASSERT_GT(text.size(), std::size_t(8) << 20);
    const std::string whole = outcome(text, 1);
    ASSERT_NE(whole.rfind("refused", 0), 0u) << whole.substr(0, 200);
    const std::string before = "read before\n";
    const ScratchFile file("parts.tsv"), plain("parts_plain.tsv");
    file.write(before + text);
    plain.write(text);
    for (int threads : {1, 2, 5}) {
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, static_cast<off_t>(before.size()), SEEK_SET),
                  static_cast<off_t>(before.size()));
        EXPECT_EQ(table_text(copyhmm::read_window_table_from(fd, "parts.tsv", threads)), whole)
            << threads;
        ::close(fd);
        EXPECT_EQ(table_text(copyhmm::read_window_table(plain.path(), threads)), whole) << threads;
    }
}

TEST(WindowTableFile, ReadsPlainAndGzipFilesWhateverTheirName) {
    // The names are crossed on purpose: plain text under .gz and gzip data under .tsv. A reader
    // that went by the extension would get both wrong.
    const ScratchFile plain("plain.tsv.gz"), compressed("compressed.tsv");
    plain.write(HEAD ROWS);
    compressed.write(gzip(HEAD ROWS));
    expect_same(copyhmm::read_window_table(plain.path()), expected_table());
    expect_same(copyhmm::read_window_table(compressed.path()), expected_table());
}

// A pipe has no size to read ahead of time (as with copyhmm segment <(zcat t.tsv.gz)): it is read
// to its end through a buffer that grows past its first megabyte.
TEST(WindowTableFile, ReadsAPipeToItsEnd) {
    std::string text = HEAD;
    constexpr int kWindows = 100000;
    for (int i = 0; i < kWindows; ++i)
        text += "chr1\t" + std::to_string(100 * i) + "\t" + std::to_string(100 * i + 100) + "\t" +
                std::to_string(i % 50) + "\t7\n";
    // Makes sure the text stays above 2 MiB, so that a buffer starting at one megabyte has to
    // grow; shorter rows or fewer windows could otherwise empty the test of its point without
    // failing it.
    ASSERT_GT(text.size(), std::size_t(2) << 20);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe holds only a limited amount before a write blocks. One process writing all the text
    // before reading would wait for itself forever, so a child writes while the parent reads.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(fds[0]);
        for (std::size_t at = 0; at < text.size();) {
            // write may take only part of what it is offered, so the loop goes on from the bytes
            // already put.
            const ssize_t put = ::write(fds[1], text.data() + at, text.size() - at);
            if (put <= 0) _exit(1);
            at += std::size_t(put);
        }
        // _exit ends the child without running exit handlers or flushing stdio buffers copied by
        // fork, so it neither repeats the parent's output nor goes on into the rest of the tests.
        _exit(0);
    }
    ::close(fds[1]);
    // The parent has just closed its copy of the write end. A pipe reports its end only when no
    // write end is open, so with that copy left open the read below would never finish.
    WindowTable t;
    try {
        // The path under /dev/fd names the open descriptor, so the pipe goes through the same
        // function that reads files by path.
        t = copyhmm::read_window_table("/dev/fd/" + std::to_string(fds[0]));
    } catch (const TableError &e) {
        // Records the failure without returning, so the read end is still closed and the child
        // still waited for.
        ADD_FAILURE() << e.what();
    }
    ::close(fds[0]);
    int status = 0;
    // With this process's read end closed first, a child that still has text to write after a
    // failed read gets a broken pipe instead of blocking, and the wait can end.
    waitpid(writer, &status, 0);
    // Must stop the test on a mismatch, since back() on an empty column below would be undefined.
    ASSERT_EQ(t.size(), std::size_t(kWindows));
    // The last window has i = 99999: it ends at 100 * 99999 + 100 = 10000000, and its sample count
    // is 99999 % 50 = 49. Checking the last row shows that the end of the stream arrived intact.
    EXPECT_EQ(t.end.back(), 100 * kWindows);
    EXPECT_EQ(t.sample.back(), (kWindows - 1) % 50);
}

TEST(WindowTableFile, MessagesBeginWithThePath) {
    const ScratchFile bad("bad.tsv"), absent("absent.tsv");
    bad.write(HEAD "c\t0\t100\t1\t1\nc\t0\t100\t1\t1\n");
    // The three cases fail at different stages: the rows of a readable file, the opening of a
    // missing one, and the reading of a directory, which can be opened but not read. The absent
    // file is named but never written.
    const struct {
        std::string path, message;
    } cases[] = {
        {bad.path(), bad.path() + ", line 3, column 'start': start 0 is below the end 100"},
        {absent.path(), absent.path() + ": cannot open the file: No such file or directory"},
        {::testing::TempDir(), ": cannot read the file: Is a directory"},
    };
    for (const auto &c : cases) {
        try {
            copyhmm::read_window_table(c.path);
            ADD_FAILURE() << c.path << " accepted";
        } catch (const TableError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// R's columns: the rules of the text, windows named by their place from 1.
struct Columns {
    // The defaults are the windows of expected_table, so a test changes just the entry it wants
    // refused. Counts and coordinates are doubles, which is why NaN, infinity and fractions can
    // reach the checks at all.
    std::vector<std::string> chrom = {"chr1", "chr1", "chr2"};
    std::vector<double> start = {0, 1e5, 0}, end = {1e5, 2e5, 1e5};
    std::vector<double> sample = {12, 0, 3}, control = {10, 7, 2147483644};
    WindowTable table() const {
        // The number of windows comes from start, not from chrom, so a test can shorten the names
        // alone to get columns of unequal length.
        return copyhmm::window_table_from_columns(chrom, start.data(), end.data(), sample.data(),
                                                  control.data(), start.size());
    }
};

TEST(WindowTableColumns, ReadAsTheTextIs) { expect_same(Columns{}.table(), expected_table()); }

TEST(WindowTableColumns, RefusedNamingTheWindowAndColumn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        // A plain function pointer takes only lambdas without captures, so nan and inf are passed
        // as arguments.
        void (*change)(Columns &, double nan, double inf);
        const char *message;
    } cases[] = {
        {"na_count", [](Columns &c, double nan, double) { c.sample[1] = nan; },
         "window 2, column 'sample': NA/NaN is not a number"},
        {"infinite_coordinate", [](Columns &c, double, double inf) { c.end[2] = inf; },
         "window 3, column 'end': Inf is not a number"},
        {"fractional_count", [](Columns &c, double, double) { c.control[0] = 3.5; },
         "window 1, column 'control': 3.5 is not a whole count from 0 to 2147483647"},
        {"negative_coordinate", [](Columns &c, double, double) { c.start[0] = -1; },
         "window 1, column 'start': -1 is not a whole number from 0 to 9007199254740992"},
        {"counts_together_too_many", [](Columns &c, double, double) { c.sample[2] = 4; },
         "window 3, columns 'sample' and 'control': together 2147483648 reads"},
        {"start_is_end", [](Columns &c, double, double) { c.end[1] = 1e5; },
         "window 2, column 'end': end 100000 is not above start 100000"},
        {"overlap", [](Columns &c, double, double) { c.start[1] = 99999; },
         "window 2, column 'start': start 99999 is below the end 100000 of the window before "
         "(window 1)"},
        {"empty_chrom", [](Columns &c, double, double) { c.chrom[1] = ""; },
         "window 2, column 'chrom': the chromosome name is empty"},
        {"tab_in_chrom", [](Columns &c, double, double) { c.chrom[0] = "chr\t1"; },
         "window 1, column 'chrom': the chromosome name holds a tab or a line end"},
        {"split_chromosome",
         [](Columns &c, double, double) {
             // Both names change, giving chr1, chr2, chr1: the first chromosome comes back at
             // window 3 after another one has begun.
             c.chrom[1] = "chr2";
             c.chrom[2] = "chr1";
         },
         "window 3, column 'chrom': chromosome chr1 appears again after chr2"},
    };
    for (const auto &c : cases) {
        // Each case starts from fresh valid columns, so its one change is the only cause of the
        // refusal.
        Columns columns;
        c.change(columns, nan, inf);
        try {
            columns.table();
            ADD_FAILURE() << c.name << " accepted";
        } catch (const TableError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(WindowTableColumns, OptionalColumnsAsGivenNaNAsNA) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> gc = {0.5, nan, -0.0}, mappability = {1, 0, 0.75};
    // The order is gc, n_fraction, mappability, and a null pointer means that the column is not
    // given; its vector in the table must then stay empty.
    const double *given[] = {gc.data(), nullptr, mappability.data()};
    const Columns c;
    const WindowTable t = copyhmm::window_table_from_columns(
        c.chrom, c.start.data(), c.end.data(), c.sample.data(), c.control.data(), 3, given);
    EXPECT_EQ(shown(t.gc), (std::vector<std::string>{"0.500000", "NA", "0.000000"}));
    // The text form alone might hide the sign, and -0.0 == 0.0 holds, so only signbit shows that
    // the negative zero was turned into a plain one.
    EXPECT_FALSE(std::signbit(t.gc[2]));
    EXPECT_TRUE(t.n_fraction.empty());
    EXPECT_EQ(t.mappability, mappability);
    EXPECT_TRUE(c.table().gc.empty());

    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::size_t column, window;
        double value;
        const char *message;
    } refused[] = {
        {0, 1, 1.5, "window 2, column 'gc': 1.5 is not a fraction from 0 to 1 (or NA)"},
        {1, 0, -0.25, "window 1, column 'n_fraction': -0.25 is not a fraction from 0 to 1 (or NA)"},
        {2, 2, inf, "window 3, column 'mappability': Inf is not a fraction from 0 to 1 (or NA)"},
    };
    for (const auto &r : refused) {
        // All three columns are given here, with gc's values standing in for n_fraction, so that
        // r.column can point at any of them. The NaN in window 2 of gc counts as NA and does not
        // itself cause a refusal.
        std::vector<double> columns[3] = {gc, gc, mappability};
        columns[r.column][r.window] = r.value;
        const double *with[] = {columns[0].data(), columns[1].data(), columns[2].data()};
        try {
            copyhmm::window_table_from_columns(c.chrom, c.start.data(), c.end.data(),
                                               c.sample.data(), c.control.data(), 3, with);
            ADD_FAILURE() << r.message << ": accepted";
        } catch (const TableError &e) {
            // Compares the whole message, unlike the substring searches above: columns given
            // directly have no file name in front, so the text starts with the window.
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

TEST(WindowTableColumns, NoWindowsAndUnequalLengthsAreRefused) {
    // Empties chrom and start, so the call gets 0 windows, as the count is taken from start; a
    // table without windows is refused in this form just as in text.
    Columns none;
    none.chrom.clear();
    none.start.clear();
    EXPECT_THROW(none.table(), TableError);
    Columns unequal;
    // Leaves two names for three windows, which must be refused before a third name is looked for.
    unequal.chrom.pop_back();
    EXPECT_THROW(unequal.table(), TableError);
}

// Whole numbers are read exactly from their digits, never rounded through a double.
TEST(WindowTableNumbers, WholeNumbersExactlyFromTheirDigits) {
    using copyhmm::table::whole_number;
    // Up to 2^53 a double holds every whole number. 2^53 + 1 = 9007199254740993 would round down
    // to 2^53 and wrongly pass the limit, so the cases near it can only come out right if the
    // digits are read exactly.
    constexpr std::int64_t k2to53 = std::int64_t(1) << 53;
    // The value must be whole after the exponent is applied: 1.5E1 is 15, 100e-2 is 1 and 0.1e1 is
    // 1, but 1e-1 is refused. The long number with e-30 is 1 although its digits alone overflow 64
    // bits, and 18446744073709551617 is 2^64 + 1, which would wrap round to 1 in unsigned
    // arithmetic. A zero stays 0 under any exponent.
    const struct {
        const char *text;
        std::int64_t most;
        std::int64_t value;  // -1: refused
    } cases[] = {
        {"12", 100, 12},
        {"+12", 100, 12},
        {"0012", 100, 12},
        {"-0", 100, 0},
        {"0.000", 100, 0},
        {"5.", 100, 5},
        {"1e+02", 100, 100},
        {"1.5E1", 100, 15},
        {"100e-2", 100, 1},
        {"0e999999999999", 100, 0},
        {"1000000000000000000000000000000e-30", 100, 1},
        {"100", 99, -1},
        {"1e+03", 999, -1},
        {"1.5", 100, -1},
        {"1e-1", 100, -1},
        {"0.1e1", 100, 1},
        {"-1", 100, -1},
        {".5", 100, -1},
        {".", 100, -1},
        {"", 100, -1},
        {"e5", 100, -1},
        {"1e", 100, -1},
        {"1e+", 100, -1},
        {"1 ", 100, -1},
        {"0x10", 100, -1},
        {"Inf", 100, -1},
        {"nan", 100, -1},
        {"1,000", 10000, -1},
        {"1e999999999999", 100, -1},
        {"9007199254740992", k2to53, k2to53},
        {"9007199254740993", k2to53, -1},
        {"9007199254740992.0000000000000001", k2to53, -1},
        {"18446744073709551617", k2to53, -1},
    };
    for (const auto &c : cases) {
        const auto v = whole_number(c.text, c.most);
        // No accepted value is negative, so -1 can mark a refusal. The *v in the message is
        // evaluated only when the check fails, which is when v does hold a value.
        if (c.value < 0)
            EXPECT_FALSE(v.has_value()) << "'" << c.text << "' read as " << *v;
        else
            EXPECT_EQ(v, std::optional<std::int64_t>(c.value)) << "'" << c.text << "'";
    }
}

TEST(WindowTableNumbers, FractionsFromZeroToOne) {
    using copyhmm::table::fraction_number;
    // Here a leading point is accepted, so +.5 is 0.5, while whole_number refuses .5. The text
    // 1.0000000000000001 passes because the nearest double is exactly 1, so the limit applies to
    // the converted value. NA is refused as a number, so a caller has to recognise it before it
    // comes here. Hexadecimal, spaces, a second sign and a decimal comma are refused too.
    const struct {
        const char *text;
        double value;  // -1: refused
    } cases[] = {
        {"0", 0},       {"1", 1},          {"0.25", 0.25},  {"+.5", 0.5},    {"5e-1", 0.5},
        {"1.0e0", 1},   {"-0", 0},         {"0.1", 0.1},    {"1.0000000000000001", 1},
        {"1.2", -1},    {"1.0001", -1},    {"-0.1", -1},    {"", -1},        {"NA", -1},
        {"nan", -1},    {"inf", -1},       {"-inf", -1},    {"0x0.8p0", -1}, {" 0.5", -1},
        {"0.5 ", -1},   {"+-0.5", -1},     {"--0", -1},     {".", -1},       {"1e400", -1},
        {"50%", -1},    {"0,5", -1},
    };
    for (const auto &c : cases) {
        // An accepted value is compared exactly, not within a tolerance: 0.1 must come back as the
        // same double the compiler makes of the literal.
        const auto v = fraction_number(c.text);
        if (c.value < 0)
            EXPECT_FALSE(v.has_value()) << "'" << c.text << "' read as " << *v;
        else
            EXPECT_EQ(v, std::optional<double>(c.value)) << "'" << c.text << "'";
    }
}

}  // namespace
