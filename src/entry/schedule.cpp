// The fitting schedule: initial emission rounds (every observation taken to be in state 1),
// then outer iterations, each of which runs sub-iterations (inference pass, refit of every
// transition-rate row, refit of r), decodes the states and refits alpha and beta against the
// state posteriors. Every loop runs at least once and at most kCap times, and goes on only
// while its change is strictly greater than its tolerance.
#include <cmath>
#include <cstdint>

#include "core/buffer.h"
#include "core/console.h"
#include "core/parallel_for.h"
#include "entry/call_state.h"
#include "entry/limits.h"
#include "fit/fits.h"
#include "fit/search_ranges.h"

namespace copyhmm {

namespace {

constexpr int kCap = kScheduleCap;
constexpr int kStartState = 1;

// y when y > x, else x: a NaN second operand yields x.
double larger(double x, double y) { return y > x ? y : x; }

double largest_difference(double **a, double **b, double **diff, int S) {
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) diff[k][l] = std::fabs(a[k][l] - b[k][l]);
    return max_2Darray(diff, S, S);
}

void copy_matrix(double **from, double **to, int S) {
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) to[k][l] = from[k][l];
}

struct EmissionParams {
    double alpha, beta;
};

// Rounds of an alpha search under the current beta, then a beta search under the new alpha,
// until neither moves by more than tolerance or the cap is reached; report sees each round.
template <typename FitAlpha, typename FitBeta, typename Report>
EmissionParams alternate_rounds(double alpha, double beta, double tolerance, FitAlpha fit_alpha,
                                FitBeta fit_beta, Report report) {
    double a = alpha;
    double b = beta;
    int rounds = 0;
    while (true) {
        ++rounds;
        const double a_new = fit_alpha(b);
        const double b_new = fit_beta(a_new);
        report(a_new, b_new);
        const double change = larger(std::fabs(a - a_new), std::fabs(b - b_new));
        if (!(change > tolerance && rounds < kCap)) return {a_new, b_new};
        a = a_new;
        b = b_new;
    }
}

EmissionParams initial_rounds(const CallModel &m, TraceLog &log, double alpha, double beta) {
    return alternate_rounds(
        alpha, beta, kInitialTolerance,
        [&](double b) { return fit_column_alpha(m.emission, kStartState, b); },
        [&](double a) { return fit_column_beta(m.emission, kStartState, a); },
        [&](double alpha_ud, double beta_ud) { log.initial_round(alpha_ud, beta_ud); });
}

EmissionParams emission_refit(const CallModel &m, WorkingSet &w, double alpha, double beta) {
    return alternate_rounds(
        alpha, beta, kTolerance,
        [&](double b) { return fit_weighted_alpha(m.emission, b, w.state_probabilities()); },
        [&](double a) { return fit_weighted_beta(m.emission, a, w.state_probabilities()); },
        [](double, double) {});
}

// Refits every row of the rates into p_mat_new, writing the undivided row sums. Each sum runs
// over the transitions in ascending order; all S * S of them are formed in one pass.
void refit_rows(const CallInputs &in, const CallModel &m, WorkingSet &w, double r_sub,
                TraceLog &log) {
    const int S = in.S;
    // Cell (k, l) of the sums, indexed in 64 bits: S * S leaves int from S = 46341 on.
    const auto cell = [S](int k, int l) { return static_cast<int64_t>(k) * S + l; };
    const FlatMatrices<const double> P_klt = w.pairs();
    Buffer<double> sums(cell(S, 0));
    for (int64_t c = 0; c < cell(S, 0); ++c) sums[c] = 0.0;
    for (int t = 0; t < in.T - 1; ++t)
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) sums[cell(k, l)] = sums[cell(k, l)] + P_klt[t][k][l];
    // On one thread each row's record follows its refit, so that a call ended by exhausted
    // memory leaves the rows it has refitted in the trace log. On more the rows are refitted side
    // by side, each search silent, and their warnings and records follow in row order: on
    // success, the same console output and trace log.
    Buffer<char> capped(S);
    if (in.threads > 1)
        parallel_for(S, in.threads, [&](int k) {
            bool at_cap = false;
            w.x_vec[k] = fit_rate_row_unprinted(S, m.gaps, k, r_sub, P_klt, in.p_weight_vec[k], &at_cap);
            capped[k] = at_cap;
        });
    log.expected_moves_start();
    for (int k = 0; k < S; ++k) {
        if (in.threads <= 1)
            w.x_vec[k] = fit_rate_row(S, m.gaps, k, r_sub, P_klt, in.p_weight_vec[k]);
        else if (capped[k])
            console_print(kRateRowCapWarning);
        for (int l = 0; l < S; ++l) w.p_mat_new[k][l] = sums[cell(k, l)] / w.x_vec[k];
        w.p_mat_new[k][k] = 0;
        log.expected_moves_row(&sums[cell(k, 0)], S);
    }
    log.normalisers(w.x_vec, S);
}

// Sub-iterations from p_mat_star and r; returns the last r_star, with p_mat_star = p_mat_new.
double sub_iterations(const CallInputs &in, CallModel &m, WorkingSet &w, double r,
                      TraceLog &log) {
    double r_sub = r;
    int j = 0;
    while (true) {
        ++j;
        log.sub_iteration_start(j);
        const SubIterationResult step = sub_iteration(in, m, w, r_sub, log);
        if (!(step.eps_p_r_pi > kTolerance && j < kCap)) return step.r_star;
        r_sub = step.r_star;
    }
}

}  // namespace

SubIterationResult sub_iteration(const CallInputs &in, CallModel &m, WorkingSet &w,
                                 double r_sub, TraceLog &log) {
    const int S = in.S;
    inference_pass(in, m, w, r_sub, log);
    refit_rows(in, m, w, r_sub, log);
    const double r_star = fit_decay_rate(S, m.gaps, w.p_mat_new, w.pairs(), in.threads);
    const double eps_p_r_pi =
        larger(largest_difference(w.p_mat_star, w.p_mat_new, w.p_mat_diff, S), std::fabs(r_star - r_sub));
    copy_matrix(w.p_mat_new, w.p_mat_star, S);
    log.sub_iteration_end(eps_p_r_pi, w.p_mat_star, S, r_star);
    return SubIterationResult{r_star, eps_p_r_pi};
}

ScheduleResult run_schedule(const CallInputs &in, CallModel &m, WorkingSet &w,
                            int *states_guess, TraceLog &log) {
    const int S = in.S;
    const EmissionParams start = initial_rounds(m, log, in.alpha, in.beta);
    log.starting_values(start.alpha, start.beta);

    double alpha = start.alpha;
    double beta = start.beta;
    double r = in.r;
    int n = 0;
    while (true) {
        ++n;
        log.iteration_start(n);
        m.set_emission(alpha, beta);
        write_emission_excerpt(m, w);
        log.emission_matrix(w.emis_first, in.T, S);
        copy_matrix(w.p_mat, w.p_mat_star, S);
        log.iteration_rates(w.p_mat_star, S);

        const double r_star = sub_iterations(in, m, w, r, log);
        const double p_mat_r_diff =
            larger(largest_difference(w.p_mat_star, w.p_mat, w.p_mat_diff, S), std::fabs(r - r_star));
        log.rates_change(p_mat_r_diff);
        copy_matrix(w.p_mat_new, w.p_mat, S);

        decode_states(in, w, states_guess);
        const EmissionParams fitted = emission_refit(m, w, alpha, beta);
        const double alpha_beta_diff =
            larger(std::fabs(fitted.alpha - alpha), std::fabs(fitted.beta - beta));

        log.iteration_end(alpha_beta_diff, fitted.alpha, fitted.beta, r_star, states_guess, in.T,
                          w.p_mat, S);

        if (!((p_mat_r_diff > kTolerance || alpha_beta_diff > kTolerance) && n < kCap))
            return ScheduleResult{n, alpha_beta_diff, fitted.alpha, fitted.beta, r_star};
        alpha = fitted.alpha;
        beta = fitted.beta;
        r = r_star;
    }
}

}  // namespace copyhmm
