// The R build's glue: text goes through R's own console, so R users see it (and can capture it)
// wherever R runs, and exhausted memory becomes an R error instead of ending R's process.
//
// The allocator's failure is thrown as a C++ exception, so that the library's frames unwind and
// release what they own; the routines registered for .C catch it and raise the R error only
// after the library's frames are gone (R's error jumps over its callers' frames, which must hold
// nothing to destroy). The routines of the genome pipeline catch it themselves and hand the
// message back in their error buffers; the routines below are the others that allocate.
#include <R_ext/Error.h>
#include <R_ext/Print.h>

#include <cstdio>
#include <exception>
#include <new>

#include "copyhmm.h"
#include "copyhmm_segment.h"
#include "core/console.h"
#include "core/console_capture.h"
#include "core/out_of_memory.h"

namespace copyhmm {

void console_print(const char *text) {
    if (!console_captured(text, false)) Rprintf("%s", text);
}

void console_error(const char *text) {
    if (!console_captured(text, true)) REprintf("%s", text);
}

void out_of_memory(const char *message) { throw AllocationFailure(message); }

}  // namespace copyhmm

namespace {

// Runs call; a failure inside it becomes an R error carrying its message once call has returned.
template <typename Call>
void r_error_on_failure(Call call) {
    char message[256] = "";
    try {
        call();
    } catch (const copyhmm::AllocationFailure &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (const std::bad_alloc &) {
        std::snprintf(message, sizeof message, "out of memory");
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    }
    if (message[0] != '\0') Rf_error("%s", message);
}

}  // namespace

extern "C" {

void copyhmm_r_cnv_hmm(int *n_states, int *n_obs, double *alpha, double *beta, int *sample_vec,
                       int *control_vec, void *reserved_7, void *reserved_8, double *pos_vec,
                       double *K_vec, double *c0, int *states_guess, void *reserved_13, double *r,
                       double *p_mat, double *p_weight_vec, int *n_iter, double *alpha_beta_diff,
                       double *alpha_out, double *beta_out, double *r_out, char **log_file) {
    r_error_on_failure([&] {
        CNV_HMM_func_1(n_states, n_obs, alpha, beta, sample_vec, control_vec, reserved_7,
                       reserved_8, pos_vec, K_vec, c0, states_guess, reserved_13, r, p_mat,
                       p_weight_vec, n_iter, alpha_beta_diff, alpha_out, beta_out, r_out,
                       log_file);
    });
}

void copyhmm_r_estimate_c0(int *n_obs, int *sample, int *control, double *c0) {
    r_error_on_failure([&] { copyhmm_estimate_c0(n_obs, sample, control, c0); });
}

void copyhmm_r_estimate_c0_states(int *n_obs, int *sample, int *control, int *n_states,
                                  double *K_vec, double *c0) {
    r_error_on_failure(
        [&] { copyhmm_estimate_c0_states(n_obs, sample, control, n_states, K_vec, c0); });
}

void copyhmm_r_coordinate_unit(int *n_obs, int *chrom, double *start, double *end, double *unit) {
    r_error_on_failure([&] { copyhmm_coordinate_unit(n_obs, chrom, start, end, unit); });
}

void copyhmm_r_fit_chromosome(int *n_states, int *n_obs, int *sample, int *control,
                              double *start, double *end, double *unit, double *K_vec, double *c0,
                              double *alpha, double *beta, double *r, double *p_mat,
                              double *p_weight, char **log_file, int *state, int *n_iter,
                              double *alpha_beta_diff, double *alpha_out, double *beta_out,
                              double *r_out) {
    r_error_on_failure([&] {
        copyhmm_fit_chromosome(n_states, n_obs, sample, control, start, end, unit, K_vec, c0,
                               alpha, beta, r, p_mat, p_weight, log_file, state, n_iter,
                               alpha_beta_diff, alpha_out, beta_out, r_out);
    });
}

}  // extern "C"
