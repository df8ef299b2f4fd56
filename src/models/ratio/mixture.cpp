// The mixture of the ratio model's states over a genome's runs of windows: the E-step, an
// M-step for the weights, c0, purity and the deletion's level, and direct searches of the
// likelihood (see models/ratio/mixture.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/parallel_for.h"
#include "fit/golden_section.h"
#include "models/ratio/mixture.h"

namespace copyhmm {

namespace {

constexpr double kSettled = 1e-6;
constexpr double kSettledLogV = 1e-3;
constexpr double kWeightFloor = 1e-9;
constexpr int kRefineRounds = 3;

}  // namespace

// The pairs' responsibilities and log-likelihood terms on blocks over d.threads threads, each
// pair's alone; the terms are then summed in pair order, so the sum is the same whatever the
// threads.
double expectation(MixtureData &d, const Reading &r) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    ratio_log_emission(d.pairs, ratio_levels_of(d.K, r.purity, r.residual), r.c0, r.v, d.log_f,
                       &d.regular, d.threads);
    d.resp.resize(D * S);
    d.term.resize(D);
    std::vector<double> log_w(S);
    for (std::size_t k = 0; k < S; ++k) log_w[k] = std::log(r.weight[k]);
    for_blocks(static_cast<int>(D), d.threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
            double top = -std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < S; ++k) top = std::max(top, log_w[k] + d.log_f[i * S + k]);
            double total = 0.0;
            for (std::size_t k = 0; k < S; ++k) {
                const double x = log_w[k] + d.log_f[i * S + k] - top;
                total += d.resp[i * S + k] = x < -40.0 ? 0.0 : std::exp(x);
            }
            for (std::size_t k = 0; k < S; ++k) d.resp[i * S + k] /= total;
            d.term[i] = d.pairs.count[i] * (top + std::log(total));
        }
    });
    double loglik = 0.0;
    for (std::size_t i = 0; i < D; ++i) loglik += d.term[i];
    return loglik;
}

namespace {

// The deletion's level has a parameter of its own, so it tells nothing about c0 or purity.
bool deletion(const std::vector<double> &K, std::size_t k) { return K[k] == 0.0; }

// Per state: the log-odds y_k of its pooled share and the information I_k it carries.
struct StateShares {
    std::vector<double> y, info;
};

StateShares state_shares(const MixtureData &d, const Reading &r) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    const std::vector<double> level = ratio_levels_of(d.K, r.purity, r.residual);
    std::vector<double> s_sum(S, 0.0), n_sum(S, 0.0), info(S, 0.0), pq(S);
    for (std::size_t k = 0; k < S; ++k) {
        const double p = r.c0 * level[k] / (1.0 + r.c0 * level[k]);
        pq[k] = p * (1.0 - p);
    }
    for (std::size_t i = 0; i < D; ++i) {
        const double N = d.pairs.s[i] + static_cast<double>(d.pairs.c[i]);
        for (std::size_t k = 0; k < S; ++k) {
            // The deletion's free level is taken from the runs it explains well, so that runs
            // between levels cannot draw it up.
            double w = d.pairs.count[i] * d.resp[i * S + k];
            if (deletion(d.K, k)) w = d.resp[i * S + k] * d.regular[i * S + k] >= 0.5 ? d.pairs.count[i] : 0.0;
            s_sum[k] += w * d.pairs.s[i];
            n_sum[k] += w * N;
            info[k] += w / (1.0 / (N * pq[k]) + r.v);
        }
    }
    StateShares out{std::vector<double>(S, 0.0), std::vector<double>(S, 0.0)};
    for (std::size_t k = 0; k < S; ++k) {
        if (!(s_sum[k] > 0.0 && s_sum[k] < n_sum[k]) ) continue;
        out.y[k] = std::log(s_sum[k] / (n_sum[k] - s_sum[k]));
        out.info[k] = info[k];
    }
    return out;
}

// The ln c0 that best fits the states' log-odds under purity, and the weighted squared misfit.
struct LadderFit {
    double log_c0, misfit;
};

LadderFit fit_ladder(const StateShares &sh, const std::vector<double> &K, double purity) {
    const std::vector<double> level = ratio_levels_of(K, purity, RATIO_DELETION_FLOOR);
    double num = 0.0, den = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        if (deletion(K, k)) continue;
        num += sh.info[k] * (sh.y[k] - std::log(level[k]));
        den += sh.info[k];
    }
    const double log_c0 = den > 0.0 ? num / den : 0.0;
    double misfit = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        if (deletion(K, k)) continue;
        const double e = sh.y[k] - log_c0 - std::log(level[k]);
        misfit += sh.info[k] * e * e;
    }
    return {log_c0, misfit};
}

// The misfit of the states' log-odds under purity, with c0 fitted or held.
double ladder_misfit(const StateShares &sh, const std::vector<double> &K, double purity,
                     const std::optional<double> &held_log_c0) {
    if (!held_log_c0) return fit_ladder(sh, K, purity).misfit;
    const std::vector<double> level = ratio_levels_of(K, purity, RATIO_DELETION_FLOOR);
    double misfit = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        if (deletion(K, k)) continue;
        const double e = sh.y[k] - *held_log_c0 - std::log(level[k]);
        misfit += sh.info[k] * e * e;
    }
    return misfit;
}

struct PurityObjective {
    const StateShares &sh;
    const std::vector<double> &K;
    std::optional<double> held_log_c0;
};

double purity_misfit(double purity, void *context) {
    const auto *o = static_cast<PurityObjective *>(context);
    return ladder_misfit(o->sh, o->K, purity, o->held_log_c0);
}

}  // namespace

Reading fit_mixture(MixtureData &d, Reading r, Held held, int rounds) {
    const std::size_t S = d.K.size();
    double total = 0.0;
    for (double m : d.pairs.count) total += m;
    for (int round = 0; round < rounds; ++round) {
        r.loglik = expectation(d, r);
        for (std::size_t k = 0; k < S; ++k) {
            double w = 0.0;
            for (std::size_t i = 0; i < d.pairs.s.size(); ++i) w += d.pairs.count[i] * d.resp[i * S + k];
            r.weight[k] = std::max(w / total, kWeightFloor);
        }
        const StateShares sh = state_shares(d, r);
        double purity = r.purity;
        const std::optional<double> held_log_c0 =
            held.c0 ? std::optional<double>(std::log(r.c0)) : std::nullopt;
        if (!held.purity) {
            PurityObjective o{sh, d.K, held_log_c0};
            purity = copyhmm::golden_section_min(RATIO_LOWEST_PURITY, 1.0, purity_misfit, &o,
                                              "too many iterations in finding purity, cannot converge!");
        }
        const double c0 = held.c0 ? r.c0 : std::exp(fit_ladder(sh, d.K, purity).log_c0);
        for (std::size_t k = 0; k < S; ++k)
            if (deletion(d.K, k) && sh.info[k] > 0.0)
                r.residual = std::clamp((std::exp(sh.y[k]) / c0 - (1.0 - purity)) / purity, RATIO_DELETION_MIN,
                                        RATIO_DELETION_MAX);
        bool settled = std::fabs(std::log(c0 / r.c0)) <= kSettled && std::fabs(purity - r.purity) <= kSettled;
        r.c0 = c0;
        r.purity = purity;
        if (!held.v) {
            const double v = fit_dispersion(d, r).v;
            settled = settled && std::fabs(std::log(v / r.v)) <= kSettledLogV;
            r.v = v;
        }
        if (settled) break;
    }
    r.loglik = expectation(d, r);
    return r;
}

// The searches of a fit cannot reach the cap of golden_section_min, where it would print from a
// worker thread: their brackets are finite (or NaN, which ends a search at once).
std::vector<Reading> fit_mixtures(const MixtureData &d, const std::vector<MixtureStart> &starts,
                                  int rounds) {
    std::vector<Reading> fits(starts.size());
    const int n = static_cast<int>(starts.size());
    // The threads left over when the fits are fewer than the threads go into each fit.
    const int each = std::max(1, d.threads / std::max(1, n));
    parallel_for(n, d.threads, [&](int i) {
        MixtureData own(d.pairs, d.K, each);
        fits[static_cast<std::size_t>(i)] =
            fit_mixture(own, starts[static_cast<std::size_t>(i)].r,
                        starts[static_cast<std::size_t>(i)].held, rounds);
    });
    return fits;
}

namespace {

// The marginal log-likelihood as a function of one parameter, everything else held.
enum class Over { log_c0, purity, log_v };

struct HeldObjective {
    MixtureData &d;
    Reading r;
    Over over;
};

double negated_marginal(double x, void *context) {
    auto *o = static_cast<HeldObjective *>(context);
    Reading r = o->r;
    if (o->over == Over::log_c0) r.c0 = std::exp(x);
    if (o->over == Over::purity) r.purity = x;
    if (o->over == Over::log_v) r.v = std::exp(x);
    return -expectation(o->d, r);
}

double search(MixtureData &d, const Reading &r, Over over, double lo, double hi, const char *warning) {
    HeldObjective o{d, r, over};
    return copyhmm::golden_section_min(lo, hi, negated_marginal, &o, warning);
}

}  // namespace

Reading fit_dispersion(MixtureData &d, const Reading &r) {
    Reading out = r;
    out.v = std::exp(search(d, r, Over::log_v, std::log(RATIO_DISPERSION_MIN), std::log(RATIO_DISPERSION_MAX),
                            "too many iterations in finding the dispersion, cannot converge!"));
    out.loglik = expectation(d, out);
    return out;
}

Reading refine(MixtureData &d, Reading r, Held held) {
    if (!held.c0)
        r.c0 = std::exp(search(d, r, Over::log_c0, std::log(r.c0) - 0.01, std::log(r.c0) + 0.01,
                               "too many iterations in finding c0, cannot converge!"));
    if (!held.purity)
        r.purity = search(d, r, Over::purity, std::max(RATIO_LOWEST_PURITY, r.purity - 0.03),
                          std::min(1.0, r.purity + 0.03), "too many iterations in finding purity, cannot converge!");
    return fit_mixture(d, r, Held{true, true}, kRefineRounds);
}

}  // namespace copyhmm
