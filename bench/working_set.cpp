// Prints the peak resident memory, in KiB, of a process that holds a case's inputs as
// copyhmm_run_case does and the entry's per-call model and working set for it, every element
// written: the yardstick for the peak memory of a whole call.
//
//   copyhmm_working_set CASE
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "case_file.h"
#include "entry/call_state.h"

namespace {

template <typename V>
void fill(V *v, int64_t n, V value) {
    for (int64_t i = 0; i < n; ++i) v[i] = value;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: copyhmm_working_set CASE\n");
        return 2;
    }
    case_file::Case c;
    if (!case_file::read(argv[1], c)) return 1;
    std::vector<int> states(c.T, -1);
    const copyhmm::CallInputs in{c.S,           c.T,           c.alpha,      c.beta,
                              c.c0,          c.r,           c.sample.data(), c.control.data(),
                              c.pos.data(),  c.K.data(),    c.weights.data()};
    copyhmm::WorkingSet w(c.S, c.T);
    copyhmm::CallModel model(in);
    const int64_t TS = static_cast<int64_t>(c.T) * c.S;
    const eln_value zero{0.0, 0};
    fill(w.elnf, TS, zero);
    fill(w.elnb, TS, zero);
    fill(w.P_k, TS, 0.0);
    fill(w.P_klt, (TS - c.S) * c.S, 0.0);
    fill(w.trans_first, static_cast<int64_t>(w.trans_rows) * c.S * c.S, 0.0);
    fill(w.elnP_k_first, static_cast<int64_t>(w.rows) * c.S, zero);
    fill(w.emis_first, static_cast<int64_t>(w.rows) * c.S, zero);
    model.set_emission(c.alpha, c.beta);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
