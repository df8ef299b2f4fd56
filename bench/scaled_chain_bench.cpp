// The scaled chain's pieces on one long chromosome (not a test): the expectations and the
// log-likelihood with the most probable path (and each alone), on 1 thread and on THREADS, side by side in one
// run, median seconds of REPEATS rounds each.
//
//   copyhmm_scaled_chain_bench [WINDOWS=1000000] [ROWS=50000] [THREADS=4] [REPEATS=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "hmm/gap_table.h"
#include "hmm/scaled_chain.h"

namespace {

constexpr int kStates = 9;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes its samples by value, so sorting leaves the caller's list in run order. The list must not
// be empty. An even count gives the upper of the two middle values: with 4 samples the index is 2,
// the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 5;
    // atoi turns text that is not a number into 0, so such an argument ends here too. At least one
    // repeat is needed for median to have a sample to pick.
    if (n < 2 || rows < 1 || threads < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: copyhmm_scaled_chain_bench [WINDOWS] [ROWS] [THREADS] [REPEATS]\n");
        return 2;
    }
    // The fixed seed repeats the same data on every run with the same sizes. All draws share this
    // generator, so reordering the loops below changes the data.
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<int> row_of(n);
    std::vector<double> pos(n), log_f(static_cast<std::size_t>(rows) * kStates), p_mat(kStates * kStates);
    for (int t = 0; t < n; ++t) {
        // Truncation maps the draw to a row from 0 to rows - 1: with 50000 rows, 0.5 gives row
        // 25000. By default 1000000 windows share 50000 rows, about 20 windows to each.
        row_of[t] = static_cast<int>(u(rng) * rows);
        // Evenly spaced positions make every gap exactly 1.
        pos[t] = t;
    }
    // Log emissions lie between -8 and -2.
    for (double &x : log_f) x = -2.0 - 6.0 * u(rng);
    for (int j = 0; j < kStates; ++j)
        for (int k = 0; k < kStates; ++k) p_mat[j * kStates + k] = j == k ? 0.0 : 0.004 * u(rng);
    const copyhmm::GapTable gaps(n, pos.data());
    std::vector<int> path(n);
    const int counts[2] = {1, threads};
    // First index: 0 for one thread, 1 for THREADS. Second index: the piece, in the order of names
    // below.
    std::vector<double> took[2][4];
    // Sums the log-likelihoods of both thread counts and is printed at the end, so those results
    // are used. It does not compare the two counts.
    double check = 0.0;
    for (int r = 0; r < repeats; ++r) {
        for (int c = 0; c < 2; ++c) {
            // A new chain for each round and thread count, built and loaded before the first clock
            // reading, so this set-up is outside all four timings.
            copyhmm::ScaledChain chain(row_of, gaps, kStates, counts[c]);
            chain.set_emission(log_f);
            chain.set_transitions(p_mat, 0.5);
            auto t0 = std::chrono::steady_clock::now();
            check += chain.expectations().log_likelihood;
            took[c][0].push_back(seconds_since(t0));
            t0 = std::chrono::steady_clock::now();
            check += chain.log_likelihood_and_path(path.data());
            took[c][1].push_back(seconds_since(t0));
            t0 = std::chrono::steady_clock::now();
            check += chain.log_likelihood();
            took[c][2].push_back(seconds_since(t0));
            t0 = std::chrono::steady_clock::now();
            chain.most_probable_path(path.data());
            took[c][3].push_back(seconds_since(t0));
        }
    }
    std::printf("%d windows, %d rows, %d states (check %.6g)\n", n, rows, kStates, check);
    std::printf("%-34s %10s %10s %8s\n", "piece", "1 thread", "threads", "ratio");
    const char *names[4] = {"expectations", "log-likelihood and path", "log-likelihood alone", "path alone"};
    for (int p = 0; p < 4; ++p) {
        // The last column is threaded time over single-thread time, so below 1 is a gain: 0.25
        // means four times as fast.
        const double one = median(took[0][p]), many = median(took[1][p]);
        std::printf("%-34s %10.4f %10.4f %8.2f\n", names[p], one, many, many / one);
    }
    return 0;
}
