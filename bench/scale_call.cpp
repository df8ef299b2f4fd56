// One whole call on a synthetic series of T windows and S states; prints its wall time, the
// process's peak resident memory and the number of outer iterations.
//
//   copyhmm_scale_call T S [SEED]
//
// Output, one line: "T S n_iter seconds peak_rss_mib". The trace log goes to a temporary file,
// removed after the call; the call's own console line goes to standard output before it.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "synthetic_call.h"

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: copyhmm_scale_call T S [SEED]\n");
        return 2;
    }
    const int T = std::atoi(argv[1]);
    const int S = std::atoi(argv[2]);
    const uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (T < 1 || S < 2) {
        std::fprintf(stderr, "T must be at least 1 and S at least 2\n");
        return 2;
    }
    const char *dir = std::getenv("TMPDIR");
    std::string log = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                      "/copyhmm_scale_XXXXXX";
    const int fd = mkstemp(&log[0]);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    close(fd);

    const chmm_tools::CallInputs inputs = chmm_tools::synthetic_call(S, T, seed);
    const auto start = std::chrono::steady_clock::now();
    const chmm_tools::CallOutputs out = chmm_tools::run_call(inputs, log);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::remove(log.c_str());

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %d %d %.3f %.1f\n", T, S, out.n_iter, took.count(),
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
