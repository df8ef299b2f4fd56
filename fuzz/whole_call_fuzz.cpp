// Fuzz target: one whole call of CNV_HMM_func_1 with S from 2 to 6, T from 1 to kMaxWindows and
// every real argument drawn from all doubles. The trace log goes to a fresh temporary file,
// removed after the call. Beyond the sanitizers' own checks: the call returns, n_iter is 1 to
// 30, every decoded state is a state, and no input vector is written.
//
// Input layout: S selector (1 byte), requested T (2 bytes), alpha, beta, c0, r, S multipliers,
// S*S rates column by column, S weights, then per window a sample count, a control count and a
// coordinate. T is the requested T cut to the windows present in the input (at least 1).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "copyhmm.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "whole_call_inputs.h"

namespace {

using copyhmm_fuzz::FuzzInput;
using copyhmm_fuzz::same_bits;

constexpr int kMaxWindows = 400;
// A call forms ln n! once for its distinct counts, by a running sum up to the largest: a count
// of n costs up to n logarithms per call.
constexpr int32_t kMaxCount = 1 << 20;
constexpr std::size_t kWindowBytes = 2 * copyhmm_fuzz::kCountBytes + copyhmm_fuzz::kRealBytes;

using Call = whole_call::Inputs;

Call decode(FuzzInput &in) {
    Call c;
    c.S = in.small(2, 6);
    const int requested = 1 + in.u16() % kMaxWindows;
    c.alpha = in.real();
    c.beta = in.real();
    c.c0 = in.real();
    c.r = in.real();
    for (int k = 0; k < c.S; ++k) c.K.push_back(in.real());
    for (int i = 0; i < c.S * c.S; ++i) c.p_mat.push_back(in.real());
    for (int k = 0; k < c.S; ++k) c.weights.push_back(in.real());
    const auto present = static_cast<int>(in.remaining() / kWindowBytes);
    c.T = requested < present ? requested : present;
    if (c.T < 1) c.T = 1;
    for (int t = 0; t < c.T; ++t) {
        c.sample.push_back(in.count(kMaxCount));
        c.control.push_back(in.count(kMaxCount));
        c.pos.push_back(in.real());
    }
    return c;
}

template <typename T>
bool same_vector(const std::vector<T> &a, const std::vector<T> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}

std::string temporary_log_path() {
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/copyhmm_fuzz_XXXXXX";
    const int fd = mkstemp(&path[0]);
    FUZZ_CHECK(fd >= 0);
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    FuzzInput in(data, size);
    const Call original = decode(in);
    Call c = original;
    std::vector<int> states(c.T, -1);
    int n_iter = -1;
    double ab_diff = 0, alpha_out = 0, beta_out = 0, r_out = 0;
    double reserved[3] = {0, 0, 0};
    std::string log_path = temporary_log_path();
    char *log_file = &log_path[0];

    CNV_HMM_func_1(&c.S, &c.T, &c.alpha, &c.beta, c.sample.data(), c.control.data(), &reserved[0],
                   &reserved[1], c.pos.data(), c.K.data(), &c.c0, states.data(), &reserved[2],
                   &c.r, c.p_mat.data(), c.weights.data(), &n_iter, &ab_diff, &alpha_out,
                   &beta_out, &r_out, &log_file);
    std::remove(log_path.c_str());

    FUZZ_CHECK(n_iter >= 1 && n_iter <= 30);
    for (int s : states) FUZZ_CHECK(s >= 0 && s < c.S);
    FUZZ_CHECK(c.S == original.S && c.T == original.T);
    FUZZ_CHECK(same_bits(c.alpha, original.alpha) && same_bits(c.beta, original.beta));
    FUZZ_CHECK(same_bits(c.c0, original.c0) && same_bits(c.r, original.r));
    FUZZ_CHECK(same_vector(c.sample, original.sample) && same_vector(c.control, original.control));
    FUZZ_CHECK(same_vector(c.pos, original.pos) && same_vector(c.K, original.K));
    FUZZ_CHECK(same_vector(c.p_mat, original.p_mat) && same_vector(c.weights, original.weights));
    for (double v : reserved) FUZZ_CHECK(v == 0);
    return 0;
}
