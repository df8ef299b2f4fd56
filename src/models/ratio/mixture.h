// The mixture of the ratio model's states over the runs of a genome (models/ratio/runs.h): the
// model of the genome-wide levels, before any chromosome is segmented. A reading is one ladder
// of levels (c0, purity, the deletion's residual level) with the states' weights.
#ifndef COPYHMM_MODELS_RATIO_MIXTURE_H
#define COPYHMM_MODELS_RATIO_MIXTURE_H

#include <vector>

#include "models/ratio/mixture_table.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

constexpr double RATIO_LOWEST_PURITY = 0.05;

struct Reading {
    double c0, purity, v, residual;
    std::vector<double> weight;
    double loglik;
};

// The data of a fit (the distinct pairs of some runs) and its scratch; threads: how many
// threads its E-steps, or a batch of independent fits over these pairs (fit_mixtures), may take.
// After expectation, resp[i * S + k] is pair i's responsibility of state k and regular[i] the
// share of the deletion's emission of pair i that its regular part makes (empty without a
// deletion state); the table keeps the states' emission columns from one E-step to the next.
struct MixtureData {
    const RatioPairs &pairs;
    const std::vector<double> &K;
    std::vector<double> regular, resp, term;
    std::vector<const double *> log_f;  // per state, its column of the table
    MixtureTable table;
    // The reading of the last expectation (c0, purity, residual, v, weights) and its
    // log-likelihood: the same reading again needs no E-step, its resp and regular being there.
    std::vector<double> last;
    double last_loglik = 0.0;
    int threads = 1;
    MixtureData(const RatioPairs &p, const std::vector<double> &K_, int threads_ = 1)
        : pairs(p), K(K_), table(p, K_.size()), threads(threads_) {}
};

// What a fit holds at its starting value. The dispersion is held unless v is false: then each
// round refits it with the round's levels and weights (fit_dispersion).
struct Held {
    bool c0, purity;
    bool v = true;
};

// The E-step: every pair's responsibilities under r into d; returns the log-likelihood. The
// same whatever d.threads is.
double expectation(MixtureData &d, const Reading &r);

// At most `rounds` rounds of expectation-maximisation from r, until c0 and purity (and the
// dispersion, when it is fitted) settle. The
// M-step: weights from the responsibilities; each state's pooled share of the pairs it explains
// (its beta-binomial part), whose log-odds ln(c0 L_k) are fitted by weighted least squares, the
// weights the information of each state's share (for c0 in closed form, for purity by golden-
// section search); the deletion's level from the pairs it explains alone.
Reading fit_mixture(MixtureData &d, Reading r, Held held, int rounds);

// A fit to make by fit_mixture: its starting reading and what it holds.
struct MixtureStart {
    Reading r;
    Held held;
};

// fit_mixture over d's pairs from every start, on up to d.threads threads, each fit with
// scratch of its own: fits[i] from starts[i], the values that fitting them one after another
// gives.
std::vector<Reading> fit_mixtures(const MixtureData &d, const std::vector<MixtureStart> &starts,
                                  int rounds);

// The dispersion of largest likelihood, everything else held: golden-section search over ln v.
Reading fit_dispersion(MixtureData &d, const Reading &r);

// Expectation-maximisation converges slowly where the states' shares overlap; the last steps
// are made directly on the likelihood: ln c0 within 1% and purity within 0.03 (unless held) by
// golden-section search with the weights held, then a few rounds for the weights.
Reading refine(MixtureData &d, Reading r, Held held);

}  // namespace copyhmm

#endif
