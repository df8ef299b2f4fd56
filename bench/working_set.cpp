// Prints the peak resident memory, in KiB, of a process that holds a case's inputs as
// copyhmm_run_case does and the entry's working set for it: the yardstick for the peak memory
// of a whole call.
//
//   copyhmm_working_set CASE
#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "case_file.h"
#include "entry/call_state.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: copyhmm_working_set CASE\n");
        return 2;
    }
    case_file::Case c;
    if (!case_file::read(argv[1], c)) return 1;
    std::vector<int> states(c.T, -1);
    chmm::WorkingSet w(c.S, c.T);
    // Every row is written, as the call writes it.
    for (int t = 0; t < c.T; ++t) {
        for (int k = 0; k < c.S; ++k) {
            w.elnf_mat[t][k] = w.elnb_mat[t][k] = w.elnP_k[t][k] = eln_value{0.0, 0};
            w.eln_emis_mat[t][k] = w.eln_emis_prob_mat[t][k] = eln_value{0.0, 0};
            w.P_k[t][k] = 0.0;
            if (t + 1 < c.T) {
                for (int l = 0; l < c.S; ++l) {
                    w.trans_mat[t][k][l] = w.P_klt[t][k][l] = 0.0;
                    w.elnP_klt[t][k][l] = eln_value{0.0, 0};
                }
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
