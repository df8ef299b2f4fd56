// Whole calls of CNV_HMM_func_1 for the entry tests: inputs as vectors, outputs with what the
// call wrote on standard output and standard error, and reading back its trace log.
#ifndef COPYHMM_TESTS_ENTRY_CALL_H
#define COPYHMM_TESTS_ENTRY_CALL_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "copyhmm.h"
#include "test_support.h"
#include "whole_call_inputs.h"

namespace copyhmm_test {

using CallInputs = whole_call::Inputs;

struct CallResult {
    int n_iter = -1;
    double alpha_beta_diff = -1, alpha_out = -1, beta_out = -1, r_out = -1;
    std::vector<int> states;
    std::string out, err;  // standard output and standard error during the call
};

// Calls the entry with the inputs (copied, so the caller's stay as they are) and a trace-log
// path (nullptr passes log_file = nullptr). Arguments 7, 8 and 13 point at reserved. Standard
// output and standard error are left as they are (out and err stay empty), so that calls may run
// on several threads at once.
inline CallResult call_entry(CallInputs in, const char *log_path, void *reserved = nullptr) {
    CallResult res;
    res.states.assign(in.T > 0 ? in.T : 1, -1);
    char *path = const_cast<char *>(log_path);
    CNV_HMM_func_1(&in.S, &in.T, &in.alpha, &in.beta, in.sample.data(), in.control.data(), reserved,
                   reserved, in.pos.data(), in.K.data(), &in.c0, res.states.data(), reserved, &in.r,
                   in.p_mat.data(), in.weights.data(), &res.n_iter, &res.alpha_beta_diff,
                   &res.alpha_out, &res.beta_out, &res.r_out, log_path == nullptr ? nullptr : &path);
    return res;
}

// call_entry with what the call writes on standard output and standard error captured.
inline CallResult run_call(CallInputs in, const char *log_path, void *reserved = nullptr) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CallResult res = call_entry(std::move(in), log_path, reserved);
    res.err = ::testing::internal::GetCapturedStderr();
    res.out = ::testing::internal::GetCapturedStdout();
    return res;
}

// The same outputs bit for bit: n_iter, the four doubles and the decoded states.
inline ::testing::AssertionResult same_outputs(const CallResult &got, const CallResult &want) {
    const struct {
        const char *name;
        double got, want;
    } values[] = {{"alpha_beta_diff", got.alpha_beta_diff, want.alpha_beta_diff},
                  {"alpha_out", got.alpha_out, want.alpha_out},
                  {"beta_out", got.beta_out, want.beta_out},
                  {"r_out", got.r_out, want.r_out}};
    if (got.n_iter != want.n_iter)
        return ::testing::AssertionFailure() << "n_iter " << got.n_iter << " is not " << want.n_iter;
    for (const auto &v : values) {
        const ::testing::AssertionResult same = same_double(v.got, v.want);
        if (!same) return ::testing::AssertionFailure() << v.name << ": " << same.message();
    }
    if (got.states != want.states) return ::testing::AssertionFailure() << "states differ";
    return ::testing::AssertionSuccess();
}

inline bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A path in the temporary directory that does not exist yet, named after this process so that
// test runs of other checkouts on the same machine cannot write to it.
inline std::string fresh_path(const std::string &name) {
    const std::string path =
        ::testing::TempDir() + "copyhmm_" + std::to_string(getpid()) + "_" + name;
    std::remove(path.c_str());
    return path;
}

// A fresh_path that is removed when the owner goes out of scope.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &name) : path(fresh_path(name)) {}
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *c_str() const { return path.c_str(); }
    operator const std::string &() const { return path; }
};

inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline int count_lines_starting(const std::string &text, const std::string &prefix) {
    int n = 0;
    for (const std::string &line : lines_of(text)) n += line.rfind(prefix, 0) == 0;
    return n;
}

// A series on which every objective of the schedule is flat, so that each search returns the
// value a flat objective gives and every change measure is set by the caller's starting values.
// State 1 has multiplier 0 and every sample count is positive: its emissions are log-zero, so
// the initial rounds' objective is 0; all coordinates are equal, so every transition matrix is
// the identity, the chain stays in its start state 1, and every posterior is 0.
inline CallInputs flat_series(int S, int T) {
    CallInputs in{S, T, 2.0, 1.0, 1.0, 0.5, {}, {}, {}, {}, {}, {}};
    for (int t = 0; t < T; ++t) {
        in.sample.push_back(3 + t % 4);
        in.control.push_back(1 + t % 3);
        in.pos.push_back(100.0);
    }
    for (int k = 0; k < S; ++k) in.K.push_back(k == 1 ? 0.0 : 1.0 + k);
    in.p_mat.assign(static_cast<std::size_t>(S) * S, 0.0);
    in.weights.assign(S, 0.0);
    return in;
}

}  // namespace copyhmm_test

#endif
