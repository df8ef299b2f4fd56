// Refit of the emission parameters alpha (over [0, 150]) and beta (over [0, 100]), one held
// while the other is searched, over the objectives of fit/emission_objectives.h. A search
// prepares the data-only terms of the emission model once (hmm/emission_model.h); an evaluation
// computes the terms under its candidate once per distinct total count, for the states it reads.
#include "copyhmm.h"
#include "fit/emission_objectives.h"
#include "fit/fits.h"
#include "fit/search_ranges.h"
#include "fit/golden_section.h"
#include "hmm/emission_model.h"

namespace {

using copyhmm::EmissionData;
using copyhmm::EmissionTerms;

// Must equal the number of points the golden-section search passes per call, because the arrays
// below, the lanes of the terms and the value functions are all sized by it.
constexpr int kBatch = copyhmm::kSearchBatch;

// Every observation in state col.
struct ColumnSearch {
    // Held by reference, so the caller's data must outlive the search.
    const EmissionData &data;
    // Working storage as well as prepared data: each evaluation resets the lanes for its own
    // candidates, so two evaluations must not run on one search object at once.
    EmissionTerms terms;
    int col;
    // Beta in an alpha search and alpha in a beta search, fixed for the life of the object.
    double held;

    ColumnSearch(const EmissionData &d, int c, double h)
        : data(d), terms(d, kBatch), col(c), held(h) {}
    // Writes negated log-likelihoods, so the minimiser ends at the most likely candidate.
    void values(const double *alpha, const double *beta, double *f) {
        copyhmm::column_values<kBatch>(data, terms, col, alpha, beta, f);
    }
};

// Each state weighted by its posterior.
template <class Rows>
struct WeightedSearch {
    const EmissionData &data;
    EmissionTerms terms;
    double held;
    // A reference to the caller's pointer or view; no posterior is copied, so the rows must stay
    // unchanged while the search runs.
    const Rows &P_k;

    WeightedSearch(const EmissionData &d, double h, const Rows &p)
        : data(d), terms(d, kBatch), held(h), P_k(p) {}
    // A posterior of 0.25 on a log-probability of -8 adds -2 to the sum, hence +2 to the value
    // being minimised.
    void values(const double *alpha, const double *beta, double *f) {
        copyhmm::weighted_values<kBatch>(data, terms, alpha, beta, P_k, f);
    }
};

// A template argument rather than a field, since the search takes a plain function pointer and its
// context is already the search object.
enum class Searched { alpha, beta };

// The batched objective of a search over one parameter, the other held at search.held.
template <class Search, Searched which>
void objective(const double *x, void *context, double *f) {
    // The cast is unchecked: context must point to exactly the Search type this was instantiated
    // with, which run ensures by naming both together.
    Search &search = *static_cast<Search *>(context);
    double held[kBatch];
    // The value functions read a pair (alpha[n], beta[n]) per lane, so the held value is repeated
    // in every lane.
    for (double &h : held) h = search.held;
    if (which == Searched::alpha)
        search.values(x, held, f);
    else
        search.values(held, x, f);
}

// Only the searched parameter is named by callers; the search type is deduced.
template <Searched which, class Search>
double run(Search &search, const char *warning) {
    // Each iteration shrinks the bracket by 0.61803. From 150 the step stays at or above 0.001 for
    // 24 iterations, from 100 for 23, so either search takes 12 batched calls and stays far below
    // the iteration cap.
    const double hi = which == Searched::alpha ? copyhmm::kAlphaMax : copyhmm::kBetaMax;
    // The first alpha points are 150 - 92.7045 = 57.2955 and 92.7045. The ends themselves are
    // never evaluated, so the result lies strictly inside the bracket.
    return copyhmm::golden_section_min_batched(0.0, hi, objective<Search, which>, &search, warning);
}

}  // namespace

namespace copyhmm {

// col is a zero-based state index. With no observations every candidate scores the same, ties keep
// the lower part of the bracket, and the result lands just above 0.
double fit_column_alpha(const EmissionData &data, int col, double beta) {
    ColumnSearch search(data, col, beta);
    return run<Searched::alpha>(search, "too many iterations in finding likhood_alpha, cannot converge!");
}

double fit_column_beta(const EmissionData &data, int col, double alpha) {
    ColumnSearch search(data, col, alpha);
    return run<Searched::beta>(search, "too many iterations in finding likhood_beta, cannot converge!");
}

namespace {

// Rows is deduced as a row-pointer matrix or a flat view, so both public overloads run the same
// search.
template <class Rows>
double weighted_alpha(const EmissionData &data, double beta, const Rows &P_k) {
    WeightedSearch<Rows> search(data, beta, P_k);
    return run<Searched::alpha>(search, "too many iterations in finding alpha, cannot converge!");
}

template <class Rows>
double weighted_beta(const EmissionData &data, double alpha, const Rows &P_k) {
    WeightedSearch<Rows> search(data, alpha, P_k);
    return run<Searched::beta>(search, "too many iterations in finding beta, cannot converge!");
}

}  // namespace

double fit_weighted_alpha(const EmissionData &data, double beta, double **P_k) {
    return weighted_alpha(data, beta, P_k);
}

double fit_weighted_alpha(const EmissionData &data, double beta, const FlatRows<const double> &P_k) {
    return weighted_alpha(data, beta, P_k);
}

double fit_weighted_beta(const EmissionData &data, double alpha, double **P_k) {
    return weighted_beta(data, alpha, P_k);
}

double fit_weighted_beta(const EmissionData &data, double alpha, const FlatRows<const double> &P_k) {
    return weighted_beta(data, alpha, P_k);
}

}  // namespace copyhmm

extern "C" {

// A single lane suffices here, and the addresses of the scalars serve as arrays of length one.
double lik_hood_func(int n_obs, int n_states, int col, double alpha, double beta, int *sample_vec,
                     int *control_vec, double *K_vec, double c0) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    EmissionTerms terms(data, 1);
    double value;
    copyhmm::column_values<1>(data, terms, col, &alpha, &beta, &value);
    return value;
}

// Takes n_states before n_obs, the reverse of the column functions. Both are int, so a swapped
// call would compile silently.
double alpha_beta_find_func(int n_states, int n_obs, double alpha, double beta, int *sample_vec,
                            int *control_vec, double *K_vec, double c0, double **P_k) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    EmissionTerms terms(data, 1);
    double value;
    copyhmm::weighted_values<1>(data, terms, &alpha, &beta, P_k, &value);
    return value;
}

// Takes no starting alpha: the search covers the whole fixed bracket whatever the current estimate
// is.
double optimize_lik_hood_alpha(int n_obs, int n_states, int col, double beta, int *sample_vec,
                               int *control_vec, double *K_vec, double c0) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return copyhmm::fit_column_alpha(data, col, beta);
}

double optimize_lik_hood_beta(int n_obs, int n_states, int col, double alpha, int *sample_vec,
                              int *control_vec, double *K_vec, double c0) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return copyhmm::fit_column_beta(data, col, alpha);
}

double optimize_alpha(int n_states, int n_obs, double beta, int *sample_vec, int *control_vec,
                      double *K_vec, double c0, double **P_k) {
    // EmissionData wants n_obs first, so the two counts change places here.
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return copyhmm::fit_weighted_alpha(data, beta, P_k);
}

double optimize_beta(int n_states, int n_obs, double alpha, int *sample_vec, int *control_vec,
                     double *K_vec, double c0, double **P_k) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return copyhmm::fit_weighted_beta(data, alpha, P_k);
}

}
