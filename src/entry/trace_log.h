// The trace log: a text file appended to by every call, holding the inputs and every
// intermediate result of the fitting schedule. Each method writes one record with its labels
// and number formats; the order of the calls fixes the file. Matrix records are excerpts of at
// most 30 rows. When the file could not be opened every write is a no-op.
#ifndef COPYHMM_ENTRY_TRACE_LOG_H
#define COPYHMM_ENTRY_TRACE_LOG_H

#include <cstdio>

#include "copyhmm.h"

namespace copyhmm {

class TraceLog {
public:
    // The rows of a matrix record; matrices are passed as flat blocks of their first rows, row
    // t of an S-column matrix at t S.
    static constexpr int kExcerptRows = 30;

    // Opens path for appending; on failure reports it on standard error and writes nothing.
    explicit TraceLog(const char *path);
    ~TraceLog();
    TraceLog(const TraceLog &) = delete;
    TraceLog &operator=(const TraceLog &) = delete;

    // ---- The call's inputs.
    // The first 30 sample counts, then the first 30 control counts.
    void counts(const int *sample_vec, const int *control_vec, int T);
    void start_parameters(double alpha, double beta);
    // The caller's rates, one per line, row 0 first.
    void caller_rates(double **p_mat, int S);
    void multipliers(const double *K_vec, int S);
    void c0(double c0);
    // The emission matrix under the caller's alpha and beta.
    void start_emission_matrix(const eln_value *m, int T, int S);

    // ---- The initial emission rounds.
    void initial_round(double alpha, double beta);
    void starting_values(double alpha, double beta);

    // ---- An outer iteration.
    void iteration_start(int n);
    // The emission matrix under the iteration's alpha and beta.
    void emission_matrix(const eln_value *m, int T, int S);
    // The rates the sub-iterations start from, one per line.
    void iteration_rates(double **p_mat_star, int S);

    // ---- A sub-iteration.
    void sub_iteration_start(int j);
    // Matrix t at t S S.
    void transition_matrices(const double *trans_mat, int T, int S);
    void forward(const eln_value *elnf_mat, int T, int S);
    void backward(const eln_value *elnb_mat, int T, int S);
    void state_posteriors(const eln_value *elnP_k, int T, int S);
    // The expected moves from k to l summed over the transitions: a heading, then row k of S
    // entries for each k in turn.
    void expected_moves_start();
    void expected_moves_row(const double *sums_of_k, int S);
    // The fitted normaliser of every rate row.
    void normalisers(const double *x_vec, int S);
    void sub_iteration_end(double eps_p_r_pi, double **p_mat_star, int S, double r_star);

    // ---- The end of an outer iteration.
    void rates_change(double p_mat_r_diff);
    void iteration_end(double alpha_beta_diff, double alpha, double beta, double r,
                       const int *states_guess, int T, double **p_mat, int S);

private:
    void text(const char *s);
    void value(const char *format, double v);
    void value(const char *format, int v);
    // Entries 0 to min(n, 30) - 1, each "%d ", then a newline.
    void count_excerpt(const int *v, int n);
    // "<name> logind is: " and "<name> numval is: " records: rows 0 to min(T, 30) - 1 of the
    // field, each followed by an empty line.
    void eln_excerpts(const char *name, const eln_value *m, int T, int S);
    // Every entry of an S x S matrix in format, row 0 first, each line ending with line_end.
    void matrix(double **m, int S, const char *format, const char *line_end);

    std::FILE *file_;
};

}  // namespace copyhmm

#endif
