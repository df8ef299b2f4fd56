// The mixture of the ratio model's states over a genome's runs of windows: the E-step, an
// M-step for the weights, c0, purity and the deletion's level, and direct searches of the
// likelihood (see models/ratio/mixture.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/parallel_for.h"
#include "core/thread_pool.h"
#include "fit/golden_section.h"
#include "models/ratio/mixture.h"

namespace copyhmm {

namespace {

constexpr double kSettled = 1e-6;
constexpr double kSettledLogV = 1e-3;
// Keeps the log of every weight finite in the next E-step, so a state that lost all its pairs can
// win some back. Floored weights are not rescaled, so their sum may slightly exceed 1.
constexpr double kWeightFloor = 1e-9;
constexpr int kRefineRounds = 3;

}  // namespace

namespace {

// The reading's values that an E-step reads, in one row: two readings with the same bits give
// the same E-step.
std::vector<double> e_step_key(const Reading &r) {
    std::vector<double> key{r.c0, r.purity, r.residual, r.v};
    key.insert(key.end(), r.weight.begin(), r.weight.end());
    return key;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The pairs' log-likelihood terms on blocks over d.threads threads, each pair's alone, and with
// responsibilities their values into d.resp (and the deletion's regular shares into
// d.regular); the terms are then summed in pair order, so the sum is the same whatever the
// threads. Without responsibilities d.resp and d.regular are left as they are.
double e_step(MixtureData &d, const Reading &r, bool responsibilities) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    std::vector<double> key = e_step_key(r);
    if (same_bits(key, d.last)) return d.last_loglik;
    // Every deletion state has the residual level, so one column of regular shares serves all.
    std::size_t deletion = S;
    for (std::size_t k = S; k-- > 0;)
        if (d.K[k] == 0.0) deletion = k;
    const double *regular = d.table.columns(ratio_levels_of(d.K, r.purity, r.residual), r.c0, r.v,
                                            responsibilities ? deletion : S, d.threads, d.log_f);
    if (responsibilities) {
        d.resp.resize(D * S);
        if (regular) d.regular.assign(regular, regular + D);
    }
    d.term.resize(D);
    std::vector<double> log_w(S);
    for (std::size_t k = 0; k < S; ++k) log_w[k] = std::log(r.weight[k]);
    const std::vector<const double *> &log_f = d.log_f;
    for_blocks(static_cast<int>(D), d.threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
            double top = -std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < S; ++k) top = std::max(top, log_w[k] + log_f[k][i]);
            double total = 0.0;
            for (std::size_t k = 0; k < S; ++k) {
                const double x = log_w[k] + log_f[k][i] - top;
                const double e = x < -40.0 ? 0.0 : std::exp(x);
                if (responsibilities) d.resp[i * S + k] = e;
                total += e;
            }
            if (responsibilities)
                for (std::size_t k = 0; k < S; ++k) d.resp[i * S + k] /= total;
            d.term[i] = d.pairs.count[i] * (top + std::log(total));
        }
    });
    double loglik = 0.0;
    for (std::size_t i = 0; i < D; ++i) loglik += d.term[i];
    if (responsibilities) {
        d.last = std::move(key);
        d.last_loglik = loglik;
    }
    return loglik;
}

// The log-likelihood alone, as expectation gives it.
double marginal(MixtureData &d, const Reading &r) { return e_step(d, r, false); }

}  // namespace

double expectation(MixtureData &d, const Reading &r) { return e_step(d, r, true); }

namespace {

// The deletion's level has a parameter of its own, so it tells nothing about c0 or purity.
bool deletion(const std::vector<double> &K, std::size_t k) { return K[k] == 0.0; }

// Per state: the log-odds y_k of its pooled share and the information I_k it carries.
struct StateShares {
    std::vector<double> y, info;
};

// Pairs below this are summed on the caller's thread alone.
constexpr std::size_t kThreadedSums = 4096;

// Each state's sums over the pairs: its weight (sum of count times responsibility) into
// weight[k] and its pooled shares; a state's sums are taken in pair order, so the states may be
// summed side by side on d.threads threads with the same bits.
StateShares state_shares(const MixtureData &d, const Reading &r, std::vector<double> &weight) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    const std::vector<double> level = ratio_levels_of(d.K, r.purity, r.residual);
    StateShares out{std::vector<double>(S, 0.0), std::vector<double>(S, 0.0)};
    weight.assign(S, 0.0);
    const auto sum_state = [&](int state) {
        const std::size_t k = static_cast<std::size_t>(state);
        const double p = r.c0 * level[k] / (1.0 + r.c0 * level[k]);
        const double pq = p * (1.0 - p);
        const bool del = deletion(d.K, k);
        double w_sum = 0.0, s_sum = 0.0, n_sum = 0.0, info = 0.0;
        for (std::size_t i = 0; i < D; ++i) {
            const double resp = d.resp[i * S + k];
            w_sum += d.pairs.count[i] * resp;
            const double N = d.pairs.s[i] + static_cast<double>(d.pairs.c[i]);
            // The deletion's free level is taken from the runs it explains well, so that runs
            // between levels cannot draw it up.
            double w = d.pairs.count[i] * resp;
            if (del) w = resp * d.regular[i] >= 0.5 ? d.pairs.count[i] : 0.0;
            s_sum += w * d.pairs.s[i];
            n_sum += w * N;
            info += w / (1.0 / (N * pq) + r.v);
        }
        weight[k] = w_sum;
        if (!(s_sum > 0.0 && s_sum < n_sum)) return;
        out.y[k] = std::log(s_sum / (n_sum - s_sum));
        out.info[k] = info;
    };
    parallel_for(static_cast<int>(S), D < kThreadedSums ? 1 : d.threads, sum_state);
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
        // For a given purity the best ln c0 is the information-weighted mean of y_k - ln L_k.
        num += sh.info[k] * (sh.y[k] - std::log(level[k]));
        den += sh.info[k];
    }
    // With no informative state, ln c0 falls back to 0, that is c0 = 1.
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
    // With c0 free, each trial purity is judged at its own best c0, so a search over purity alone
    // fits both.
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
        // The shares read the E-step's responsibilities, not the weights.
        std::vector<double> weight;
        const StateShares sh = state_shares(d, r, weight);
        for (std::size_t k = 0; k < S; ++k) r.weight[k] = std::max(weight[k] / total, kWeightFloor);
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

namespace {

bool same_start(const MixtureStart &a, const MixtureStart &b) {
    return a.held.c0 == b.held.c0 && a.held.purity == b.held.purity && a.held.v == b.held.v &&
           same_bits(e_step_key(a.r), e_step_key(b.r)) && same_bits({a.r.loglik}, {b.r.loglik});
}

}  // namespace

// The searches of a fit cannot reach the cap of golden_section_min, where it would print from a
// worker thread: their brackets are finite (or NaN, which ends a search at once). A start given
// twice is fitted once. Under a thread pool each fit may take every thread: its loops take the
// workers that are idle, which the other fits leave as they end; without one, each takes its
// share.
std::vector<Reading> fit_mixtures(const MixtureData &d, const std::vector<MixtureStart> &starts,
                                  int rounds) {
    std::vector<std::size_t> first(starts.size());
    std::vector<std::size_t> distinct;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        first[i] = i;
        for (std::size_t j : distinct)
            if (same_start(starts[j], starts[i])) {
                first[i] = j;
                break;
            }
        if (first[i] == i) distinct.push_back(i);
    }
    std::vector<Reading> fits(starts.size());
    const int n = static_cast<int>(distinct.size());
    const int each = ThreadPool::current() ? d.threads : std::max(1, d.threads / std::max(1, n));
    parallel_for(n, d.threads, [&](int j) {
        const std::size_t i = distinct[static_cast<std::size_t>(j)];
        MixtureData own(d.pairs, d.K, each);
        fits[i] = fit_mixture(own, starts[i].r, starts[i].held, rounds);
    });
    for (std::size_t i = 0; i < starts.size(); ++i) fits[i] = fits[first[i]];
    return fits;
}

namespace {

// The marginal log-likelihood as a function of one parameter, everything else held. The two
// points of a search's iteration are evaluated side by side, the second on a table of its own:
// a table's kept columns are formed and read by one thread at a time.
enum class Over { log_c0, purity, log_v };

struct HeldObjective {
    MixtureData &d, &other;
    Reading r;
    Over over;
};

double negated_marginal(MixtureData &d, Reading r, Over over, double x) {
    if (over == Over::log_c0) r.c0 = std::exp(x);
    if (over == Over::purity) r.purity = x;
    if (over == Over::log_v) r.v = std::exp(x);
    return -marginal(d, r);
}

void negated_marginals(double a, double b, void *context, double *fa, double *fb) {
    auto *o = static_cast<HeldObjective *>(context);
    parallel_for(2, o->d.threads, [&](int i) {
        if (i == 0)
            *fa = negated_marginal(o->d, o->r, o->over, a);
        else
            *fb = negated_marginal(o->other, o->r, o->over, b);
    });
}

double search(MixtureData &d, const Reading &r, Over over, double lo, double hi, const char *warning) {
    MixtureData other(d.pairs, d.K, d.threads);
    HeldObjective o{d, other, r, over};
    return copyhmm::golden_section_min_paired(lo, hi, negated_marginals, &o, warning);
}

}  // namespace

Reading fit_dispersion(MixtureData &d, const Reading &r) {
    Reading out = r;
    out.v = std::exp(search(d, r, Over::log_v, std::log(RATIO_DISPERSION_MIN), std::log(RATIO_DISPERSION_MAX),
                            "too many iterations in finding the dispersion, cannot converge!"));
    // The last point tried need not be the one returned, so the E-step is repeated at the chosen
    // v.
    out.loglik = expectation(d, out);
    return out;
}

Reading refine(MixtureData &d, Reading r, Held held) {
    if (!held.c0)
        r.c0 = std::exp(search(d, r, Over::log_c0, std::log(r.c0) - 0.01, std::log(r.c0) + 0.01,
                               "too many iterations in finding c0, cannot converge!"));
    // Runs at the c0 just found. The bracket is cut to the allowed range: from 0.99 it spans 0.96
    // to 1.
    if (!held.purity)
        r.purity = search(d, r, Over::purity, std::max(RATIO_LOWEST_PURITY, r.purity - 0.03),
                          std::min(1.0, r.purity + 0.03), "too many iterations in finding purity, cannot converge!");
    // Both are held so that the M-step's least-squares fit cannot move them off the values found
    // on the likelihood; the weights and the deletion's level may still change.
    return fit_mixture(d, r, Held{true, true}, kRefineRounds);
}

}  // namespace copyhmm
