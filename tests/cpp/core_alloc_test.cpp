// The allocators: shapes and null terminators, negative counts served as 0, the releasers'
// walk to the first null slot, and the allocation-failure message and exit status 1 in a child
// process under a memory limit. Run under AddressSanitizer, an overrun, a leak or a double
// release in any of them fails the suite.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "copyhmm.h"

namespace {

TEST(FlatVectors, ServeEveryCountFromZeroUpAndNegativeCountsAsZero) {
    for (int n : {-5, -1, 0, 1, 7}) {
        const int used = n < 0 ? 0 : n;
        double *d = dvector(n);
        int32_t *i = dintvector(n);
        eln_value *e = dstrvector(n);
        double **p = dpvector(n);
        eln_value **q = dpstrvector(n);
        ASSERT_TRUE(d && i && e && p && q) << n;
        for (int k = 0; k < used; ++k) {
            d[k] = k;
            i[k] = k;
            e[k] = eln_value{0.5 * k, 0};
            p[k] = nullptr;
            q[k] = nullptr;
        }
        free_dvector(d);
        free_dintvector(i);
        free_dstrvector(e);
        std::free(p);
        std::free(q);
    }
}

TEST(PointerVectorRelease, FreesTheBlockInSlotZeroAndKeepsTheVector) {
    double **v = dpvector(2);
    v[0] = dvector(4);
    v[1] = nullptr;
    free_dpvector(v);
    v[0] = nullptr;  // the vector itself is still ours to write and release
    std::free(v);

    eln_value **w = dpstrvector(1);
    w[0] = dstrvector(3);
    free_dpstrvector(w);
    std::free(w);
}

struct Shape {
    int rows, cols;
    int want_rows, want_cols;
};

const Shape kShapes[] = {
    {3, 4, 3, 4}, {1, 1, 1, 1}, {0, 4, 0, 0}, {-2, 4, 0, 0}, {2, 0, 2, 0}, {2, -3, 2, 0}, {0, 0, 0, 0},
};

template <typename T>
void fill_and_check_matrix(T **m, const Shape &s, T value) {
    for (int i = 0; i < s.want_rows; ++i) {
        ASSERT_NE(m[i], nullptr) << "row " << i;
        for (int j = 0; j < s.want_cols; ++j) m[i][j] = value;
        for (int k = 0; k < i; ++k) EXPECT_NE(m[k], m[i]) << "rows " << k << " and " << i;
    }
    EXPECT_EQ(m[s.want_rows], nullptr) << "terminator after " << s.want_rows << " rows";
}

TEST(Matrices, HaveTheirRowsThenANullTerminator) {
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(::testing::Message() << "dmatrix(" << s.rows << ", " << s.cols << ")");
        double **m = dmatrix(s.rows, s.cols);
        fill_and_check_matrix(m, s, 1.5);
        free_dmatrix(m);
        eln_value **e = dstrmatrix(s.rows, s.cols);
        fill_and_check_matrix(e, s, eln_value{0.1, 1});
        free_dstrmatrix(e);
    }
}

TEST(Arrays, HaveTheirMatricesThenANullTerminator) {
    const struct {
        int rows, cols, count, want_count;
    } cases[] = {{2, 3, 4, 4}, {2, 2, 1, 1}, {2, 2, 0, 0}, {2, 2, -1, 0}, {3, 3, -7, 0}, {0, 2, 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "darray(" << c.rows << ", " << c.cols << ", " << c.count << ")");
        const Shape s{c.rows, c.cols, c.rows < 0 ? 0 : c.rows, c.cols < 0 ? 0 : c.cols};
        double ***a = darray(c.rows, c.cols, c.count);
        eln_value ***e = dstrarray(c.rows, c.cols, c.count);
        for (int t = 0; t < c.want_count; ++t) {
            ASSERT_NE(a[t], nullptr);
            ASSERT_NE(e[t], nullptr);
            fill_and_check_matrix(a[t], s, 2.5);
            fill_and_check_matrix(e[t], s, eln_value{-1.0, 0});
        }
        EXPECT_EQ(a[c.want_count], nullptr);
        EXPECT_EQ(e[c.want_count], nullptr);
        free_darray(a);
        free_dstrarray(e);
    }
}

TEST(Releasers, StopAtTheFirstNullSlot) {
    // Past the first null slot a releaser would free the hidden row or matrix a second time.
    double **m = dmatrix(3, 2);
    double *hidden_row = m[2];
    std::free(m[1]);
    m[1] = nullptr;
    free_dmatrix(m);
    free_dvector(hidden_row);

    double ***a = darray(2, 2, 3);
    double **hidden_matrix = a[2];
    free_dmatrix(a[1]);
    a[1] = nullptr;
    free_darray(a);
    free_dmatrix(hidden_matrix);

    eln_value ***e = dstrarray(1, 1, 2);
    eln_value **hidden = e[1];
    e[1] = nullptr;
    free_dstrarray(e);
    free_dstrmatrix(hidden);
}

// The failure path ends the process, so it runs in a child whose address space is limited to
// 1 GiB: every request below asks for more. AddressSanitizer reserves far more address space
// than that for itself and reports oversized requests on its own, so these run only in
// uninstrumented builds.
#if defined(COPYHMM_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void limit_address_space() {
    const rlim_t limit = rlim_t(1) << 30;
    rlimit lim{limit, limit};
    setrlimit(RLIMIT_AS, &lim);
}

std::string source_line(const std::string &file, int line) {
    std::ifstream in(std::string(COPYHMM_SOURCE_DIR) + "/src/" + file);
    std::string text;
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    return text;
}

struct FailureCase {
    const char *call;
    std::function<void()> request;
    const char *name;     // the allocator the message must name
    const char *size;     // the byte count, in full
};

TEST(AllocationFailure, PrintsTheMessageAndExitsWithStatusOne) {
    if (kSanitized) GTEST_SKIP() << "not under sanitizers";
    const FailureCase cases[] = {
        {"dvector(INT32_MAX)", [] { dvector(INT32_MAX); }, "dvector", "17179869176"},
        {"dintvector(INT32_MAX)", [] { dintvector(INT32_MAX); }, "dintvector", "8589934588"},
        {"dstrvector(INT32_MAX)", [] { dstrvector(INT32_MAX); }, "dstrvector", "34359738352"},
        {"dpvector(INT32_MAX)", [] { dpvector(INT32_MAX); }, "dpvector", "17179869176"},
        {"dpstrvector(INT32_MAX)", [] { dpstrvector(INT32_MAX); }, "dpstrvector", "17179869176"},
        {"row of dmatrix(2, INT32_MAX)", [] { dmatrix(2, INT32_MAX); }, "dvector", "17179869176"},
        {"rows of dmatrix(INT32_MAX - 1, 1)", [] { dmatrix(INT32_MAX - 1, 1); }, "dpvector",
         "17179869176"},
        {"row of dstrmatrix(1, INT32_MAX)", [] { dstrmatrix(1, INT32_MAX); }, "dstrvector",
         "34359738352"},
        {"rows of dstrmatrix(INT32_MAX - 1, 1)", [] { dstrmatrix(INT32_MAX - 1, 1); },
         "dpstrvector", "17179869176"},
        {"darray(1, 1, INT32_MAX)", [] { darray(1, 1, INT32_MAX); }, "darray", "17179869184"},
        {"dstrarray(1, 1, INT32_MAX)", [] { dstrarray(1, 1, INT32_MAX); }, "dstrarray",
         "17179869184"},
        {"matrix row inside darray(1, INT32_MAX, 1)", [] { darray(1, INT32_MAX, 1); }, "dvector",
         "17179869176"},
    };
    const std::regex message(
        R"(^core/alloc\.cpp, line ([0-9]+), ([a-z]+)\(\):unable to allocate ([0-9]+) bytes, calling exit\(\)\n$)");
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.call);
        const copyhmm_test::ChildOutcome outcome = copyhmm_test::run_in_child(
            [&] {
                limit_address_space();
                c.request();
            },
            20);
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exit_status, 1);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(outcome.stderr_text, m, message)) << outcome.stderr_text;
        EXPECT_EQ(m[2].str(), c.name);
        EXPECT_EQ(m[3].str(), c.size);
        // The reported line is the requesting call, which names the allocator it reports.
        const std::string line = source_line("core/alloc.cpp", std::stoi(m[1].str()));
        EXPECT_NE(line.find(std::string("\"") + c.name + "\""), std::string::npos) << line;
    }
}

TEST(AllocationFailure, ReportsTheCallersFileLineAndNameAndExitsNormally) {
    if (kSanitized) GTEST_SKIP() << "not under sanitizers";
    const std::string flushed =
        ::testing::TempDir() + "copyhmm_" + std::to_string(getpid()) + "_alloc_flushed.txt";
    std::remove(flushed.c_str());
    const copyhmm_test::ChildOutcome outcome = copyhmm_test::run_in_child(
        [&] {
            // exit() runs the exit handlers and flushes open streams.
            std::FILE *f = std::fopen(flushed.c_str(), "w");
            std::fputs("buffered", f);
            std::atexit([] { std::fputs("exit handler ran\n", stderr); });
            malloc_or_exit(uint64_t(1) << 62, "hmm/probe.cpp", 42, "probe");
            std::fputs("returned\n", stderr);
        },
        20);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.stderr_text,
              "hmm/probe.cpp, line 42, probe():unable to allocate 4611686018427387904 bytes, "
              "calling exit()\nexit handler ran\n");
    std::ifstream in(flushed);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "buffered");
    std::remove(flushed.c_str());
}

TEST(MallocOrExit, ServesAZeroByteRequest) {
    void *p = malloc_or_exit(0, "core/test.cpp", 1, "zero");
    EXPECT_NE(p, nullptr);
    std::free(p);
}

}  // namespace
