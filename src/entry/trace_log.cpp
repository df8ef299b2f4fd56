/*
 * Formats the records of the trace log and writes them through one C stream held open for the life
 * of the object. The record methods supply labels and number formats to a few private writers,
 * which test the stream for null, so that a failed open silences the log without a check in every
 * record. Flat matrices are cut to their first rows, while the S x S rate matrices are written
 * whole.
 */
#include "entry/trace_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/console.h"

namespace copyhmm {

TraceLog::TraceLog(const char *path) : file_(std::fopen(path, "a")) {
    if (file_ == nullptr) {
        // snprintf cuts the message to 511 characters when the path is long.
        char text[512];
        std::snprintf(text, sizeof text,
                      "CNV_HMM_func_1: cannot open trace log '%s': %s; continuing without it\n",
                      path, std::strerror(errno));
        console_error(text);
    }
}

TraceLog::~TraceLog() {
    // fclose writes out what is still buffered; it must not be given a null stream.
    if (file_ != nullptr) std::fclose(file_);
}

// ---- Records.

void TraceLog::counts(const int *sample_vec, const int *control_vec, int T) {
    text("sample_vec is: \n");
    count_excerpt(sample_vec, T);
    text("control_vec is: \n");
    count_excerpt(control_vec, T);
}

void TraceLog::start_parameters(double alpha, double beta) {
    value("alpha  is: %f \n", alpha);
    value("beta  is: %f \n", beta);
}

void TraceLog::caller_rates(double **p_mat, int S) {
    text("p_mat is: \n");
    // The format ends each number's line itself, hence the empty line_end: S = 2 gives four lines.
    // A rate of 1e-8 shows as 0.000000 here, but as 1.000000e-08 in the %e records.
    matrix(p_mat, S, "%f \n", "");
}

void TraceLog::multipliers(const double *K_vec, int S) {
    text("K_vec is: \n");
    for (int k = 0; k < S; ++k) value("%f \n", K_vec[k]);
}

void TraceLog::c0(double c0) { value("c0 is: %f \n", c0); }

void TraceLog::start_emission_matrix(const eln_value *m, int T, int S) {
    eln_excerpts("eln_emis_prob_mat", m, T, S);
}

void TraceLog::initial_round(double alpha, double beta) {
    value("alpha_ud  is: %f \n", alpha);
    value("beta_ud  is: %f \n", beta);
}

void TraceLog::starting_values(double alpha, double beta) {
    value("alpha starting value is: %f \n", alpha);
    value("beta starting value is: %f \n", beta);
}

void TraceLog::iteration_start(int n) { value("Iteration %d \n", n); }

void TraceLog::emission_matrix(const eln_value *m, int T, int S) { eln_excerpts("eln_emis_mat", m, T, S); }

void TraceLog::iteration_rates(double **p_mat_star, int S) {
    text("p_mat_star is: \n");
    matrix(p_mat_star, S, " %f \n", "");
}

void TraceLog::sub_iteration_start(int j) { value("Sub-iteration is %d \n", j); }

// Matrices 0 to min(T - 1, 30) - 1, one line each, row by row, then an empty line.
void TraceLog::transition_matrices(const double *trans_mat, int T, int S) {
    text("trans_mat is: \n");
    // T observations have T - 1 transitions: T = 100 gives 30 rows and T = 1 none, which leaves
    // the label and the empty line. trans_mat holds just these rows, so the bound must match its
    // allocation.
    const int rows = std::min(T - 1, kExcerptRows);
    const int64_t cells = static_cast<int64_t>(S) * S;
    for (int t = 0; t < rows; ++t) {
        if (file_ != nullptr)
            for (int64_t c = 0; c < cells; ++c) std::fprintf(file_, "%f ", trans_mat[t * cells + c]);
        text("\n");
    }
    text("\n");
}

void TraceLog::forward(const eln_value *elnf_mat, int T, int S) { eln_excerpts("elnf_mat", elnf_mat, T, S); }

void TraceLog::backward(const eln_value *elnb_mat, int T, int S) { eln_excerpts("elnb_mat", elnb_mat, T, S); }

void TraceLog::state_posteriors(const eln_value *elnP_k, int T, int S) {
    eln_excerpts("elnP_k", elnP_k, T, S);
}

// Heading and rows are separate calls because the schedule writes each row as it comes to it.
void TraceLog::expected_moves_start() { text("P_klt_row_sum is: \n"); }

void TraceLog::expected_moves_row(const double *sums_of_k, int S) {
    for (int l = 0; l < S; ++l) value("%f ", sums_of_k[l]);
    text("\n");
}

void TraceLog::normalisers(const double *x_vec, int S) {
    text("x_vec is: ");
    for (int k = 0; k < S; ++k) value("%f ", x_vec[k]);
    text("\n");
}

void TraceLog::sub_iteration_end(double eps_p_r_pi, double **p_mat_star, int S, double r_star) {
    value("eps_p_r_pi is: %f \n", eps_p_r_pi);
    text("p_mat_star is: \n");
    matrix(p_mat_star, S, "%e ", "\n");
    value("r_star is: %f \n", r_star);
    text("\n");
}

void TraceLog::rates_change(double p_mat_r_diff) { value("p_mat_r_diff is: %f \n", p_mat_r_diff); }

void TraceLog::iteration_end(double alpha_beta_diff, double alpha, double beta, double r,
                             const int *states_guess, int T, double **p_mat, int S) {
    value("alpha_beta_diff %f \n", alpha_beta_diff);
    value("alpha %f \n", alpha);
    value("beta %f \n", beta);
    value("r: %f \n", r);
    text("states_guess: \n");
    count_excerpt(states_guess, T);
    text("p_mat is: \n");
    matrix(p_mat, S, "%e ", "\n");
    // The matrix has ended its own last line, so these give three empty lines between iterations.
    text("\n\n\n");
}

// ---- Writing.

void TraceLog::text(const char *s) {
    if (file_ != nullptr) std::fputs(s, file_);
}

void TraceLog::value(const char *format, double v) {
    if (file_ != nullptr) std::fprintf(file_, format, v);
}

// The argument's type picks the overload and must match the conversion in format: an int with %f,
// or a double with %d, would be undefined behaviour.
void TraceLog::value(const char *format, int v) {
    if (file_ != nullptr) std::fprintf(file_, format, v);
}

void TraceLog::count_excerpt(const int *v, int n) {
    if (file_ == nullptr) return;
    const int rows = std::min(n, kExcerptRows);
    for (int i = 0; i < rows; ++i) std::fprintf(file_, "%d ", v[i]);
    std::fputs("\n", file_);
}

void TraceLog::eln_excerpts(const char *name, const eln_value *m, int T, int S) {
    if (file_ == nullptr) return;
    // The emission and state posterior blocks hold no more than these rows, while the forward and
    // backward matrices hold all T and are cut here.
    const int rows = std::min(T, kExcerptRows);
    std::fprintf(file_, "%s logind is: \n", name);
    // Both fields of entry (t, k) sit at the same place in the two records: with S = 3, entry (2,
    // 1) is element 7 and the second number of the third line.
    for (int t = 0; t < rows; ++t) {
        for (int k = 0; k < S; ++k) std::fprintf(file_, "%d ", m[static_cast<int64_t>(t) * S + k].logind);
        std::fputs("\n", file_);
    }
    std::fputs("\n", file_);
    std::fprintf(file_, "%s numval is: \n", name);
    for (int t = 0; t < rows; ++t) {
        for (int k = 0; k < S; ++k) std::fprintf(file_, "%f ", m[static_cast<int64_t>(t) * S + k].numval);
        std::fputs("\n", file_);
    }
    std::fputs("\n", file_);
}

void TraceLog::matrix(double **m, int S, const char *format, const char *line_end) {
    if (file_ == nullptr) return;
    for (int j = 0; j < S; ++j) {
        for (int k = 0; k < S; ++k) std::fprintf(file_, format, m[j][k]);
        std::fputs(line_end, file_);
    }
}

}  // namespace copyhmm
