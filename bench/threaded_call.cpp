// Runs one whole call on a case file as copyhmm_run_case does, with its passes and searches on
// THREADS threads (the library's internal entry; the exported one runs on one thread). Its
// outputs and trace log are those of copyhmm_run_case, byte for byte, on any count.
//
//   copyhmm_threaded_call CASE LOG RESULT THREADS
#include <cstdio>
#include <cstdlib>

#include "case_file.h"
#include "case_result.h"
#include "entry/cnv_hmm.h"

int main(int argc, char **argv) {
    const int threads = argc == 5 ? std::atoi(argv[4]) : 0;
    if (threads < 1) {
        std::fprintf(stderr, "usage: copyhmm_threaded_call CASE LOG RESULT THREADS\n");
        return 2;
    }
    case_file::Case c;
    if (!case_file::read(argv[1], c)) return 1;
    case_result::Outputs o(c.T);
    char *log_path = argv[2];
    copyhmm::whole_call(&c.S, &c.T, &c.alpha, &c.beta, c.sample.data(), c.control.data(),
                     c.pos.data(), c.K.data(), &c.c0, o.states.data(), &c.r, c.p_mat.data(),
                     c.weights.data(), &o.n_iter, &o.ab_diff, &o.alpha_out, &o.beta_out,
                     &o.r_out, &log_path, threads, copyhmm::EndNote::printed);
    return case_result::write(argv[3], o) ? 0 : 1;
}
