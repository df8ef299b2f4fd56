// c0, purity and dispersion of the ratio model over the whole genome: maximum likelihood of a
// mixture of the states, from several starts, and the rule that picks one reading of the
// ladder of levels (see ratio_model.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "copyhmm_segment.h"
#include "fit/golden_section.h"
#include "segment/ratio_model.h"

namespace copyhmm {

namespace {

constexpr int kScreenRounds = 60;
constexpr int kPolishRounds = 25;
constexpr double kSettled = 1e-7;
constexpr double kWeightFloor = 1e-9;
constexpr double kLowestPurity = 0.05;
const double kStartPurities[] = {0.8, 0.6, 0.4, 0.25};

struct Reading {
    double c0, purity, v;
    std::vector<double> weight;
    double loglik;
};

// One data set of the fit (the exact pairs, or the thinned ones of the screening) and scratch.
struct MixtureData {
    const RatioPairs &pairs;
    const std::vector<double> &K;
    std::vector<double> log_f, regular, resp;
    std::vector<double> x;  // ln((s + 0.5) / (c + 0.5)) per pair
    explicit MixtureData(const RatioPairs &p, const std::vector<double> &K_) : pairs(p), K(K_) {
        x.resize(p.s.size());
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::log((p.s[i] + 0.5) / (p.c[i] + 0.5));
    }
};

// The E-step: responsibilities of every pair's states under r; returns the log-likelihood.
double expectation(MixtureData &d, const Reading &r) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    ratio_log_emission(d.pairs, ratio_levels_of(d.K, r.purity), r.c0, r.v, d.log_f, &d.regular);
    d.resp.resize(D * S);
    std::vector<double> log_w(S);
    for (std::size_t k = 0; k < S; ++k) log_w[k] = std::log(r.weight[k]);
    double loglik = 0.0;
    for (std::size_t i = 0; i < D; ++i) {
        double top = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < S; ++k) top = std::max(top, log_w[k] + d.log_f[i * S + k]);
        double total = 0.0;
        for (std::size_t k = 0; k < S; ++k) total += d.resp[i * S + k] = std::exp(log_w[k] + d.log_f[i * S + k] - top);
        for (std::size_t k = 0; k < S; ++k) d.resp[i * S + k] /= total;
        loglik += d.pairs.count[i] * (top + std::log(total));
    }
    return loglik;
}

// Whether state k's level is the deletion floor, which carries nothing about c0 or purity.
bool floored(const std::vector<double> &K, std::size_t k, double purity) {
    return K[k] == 0.0 && 1.0 - purity < RATIO_DELETION_FLOOR;
}

// Per state: the log-odds y_k of its pooled share and the information I_k it carries.
struct StateShares {
    std::vector<double> y, info;
};

StateShares state_shares(const MixtureData &d, const Reading &r) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    const std::vector<double> level = ratio_levels_of(d.K, r.purity);
    std::vector<double> s_sum(S, 0.0), n_sum(S, 0.0), info(S, 0.0), pq(S);
    for (std::size_t k = 0; k < S; ++k) {
        const double p = r.c0 * level[k] / (1.0 + r.c0 * level[k]);
        pq[k] = p * (1.0 - p);
    }
    for (std::size_t i = 0; i < D; ++i) {
        const double N = d.pairs.s[i] + static_cast<double>(d.pairs.c[i]);
        for (std::size_t k = 0; k < S; ++k) {
            const double w = d.pairs.count[i] * d.resp[i * S + k] * d.regular[i * S + k];
            s_sum[k] += w * d.pairs.s[i];
            n_sum[k] += w * N;
            info[k] += w / (1.0 / (N * pq[k]) + r.v);
        }
    }
    StateShares out{std::vector<double>(S, 0.0), std::vector<double>(S, 0.0)};
    for (std::size_t k = 0; k < S; ++k) {
        if (!(s_sum[k] > 0.0 && s_sum[k] < n_sum[k]) || floored(d.K, k, r.purity)) continue;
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
    const std::vector<double> level = ratio_levels_of(K, purity);
    double num = 0.0, den = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        num += sh.info[k] * (sh.y[k] - std::log(level[k]));
        den += sh.info[k];
    }
    const double log_c0 = den > 0.0 ? num / den : 0.0;
    double misfit = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        const double e = sh.y[k] - log_c0 - std::log(level[k]);
        misfit += sh.info[k] * e * e;
    }
    return {log_c0, misfit};
}

// The misfit of the states' log-odds under purity, with c0 fitted or held.
double ladder_misfit(const StateShares &sh, const std::vector<double> &K, double purity,
                     const std::optional<double> &held_log_c0) {
    if (!held_log_c0) return fit_ladder(sh, K, purity).misfit;
    const std::vector<double> level = ratio_levels_of(K, purity);
    double misfit = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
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

// What a fit holds at its starting value.
struct Held {
    bool c0, purity;
};

// The dispersion by moments of the log ratios about the states' levels, less their counting
// variance.
double moment_dispersion(const MixtureData &d, const Reading &r) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    const std::vector<double> level = ratio_levels_of(d.K, r.purity);
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < D; ++i) {
        const double counting = 1.0 / (d.pairs.s[i] + 0.5) + 1.0 / (d.pairs.c[i] + 0.5);
        for (std::size_t k = 0; k < S; ++k) {
            const double w = d.pairs.count[i] * d.resp[i * S + k] * d.regular[i * S + k];
            const double e = d.x[i] - std::log(r.c0 * level[k]);
            num += w * (e * e - counting);
            den += w;
        }
    }
    const double v = den > 0.0 ? num / den : RATIO_DISPERSION_MIN;
    return std::clamp(v, RATIO_DISPERSION_MIN, RATIO_DISPERSION_MAX);
}

// Expectation-maximisation from r for at most rounds rounds.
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
            purity = chmm::golden_section_min(kLowestPurity, 1.0, purity_misfit, &o,
                                              "too many iterations in finding purity, cannot converge!");
        }
        const double c0 = held.c0 ? r.c0 : std::exp(fit_ladder(sh, d.K, purity).log_c0);
        const double v = moment_dispersion(d, r);
        const bool settled = std::fabs(std::log(c0 / r.c0)) <= kSettled &&
                             std::fabs(purity - r.purity) <= kSettled &&
                             std::fabs(std::log(v / r.v)) <= 1e-4;
        r.c0 = c0;
        r.purity = purity;
        r.v = v;
        if (settled) break;
    }
    r.loglik = expectation(d, r);
    return r;
}

// The dispersion of largest likelihood with everything else held, by golden-section search
// over ln v.
struct DispersionObjective {
    MixtureData &d;
    Reading r;
};

double negated_loglik(double log_v, void *context) {
    auto *o = static_cast<DispersionObjective *>(context);
    Reading r = o->r;
    r.v = std::exp(log_v);
    return -expectation(o->d, r);
}

Reading fit_dispersion(MixtureData &d, const Reading &r) {
    DispersionObjective o{d, r};
    Reading out = r;
    out.v = std::exp(chmm::golden_section_min(std::log(RATIO_DISPERSION_MIN), std::log(RATIO_DISPERSION_MAX),
                                              negated_loglik, &o,
                                              "too many iterations in finding the dispersion, cannot converge!"));
    out.loglik = expectation(d, out);
    return out;
}

// The windows' pairs with each count divided by q and rounded: a shallower copy of the data for
// screening the starts, whose levels are those of the data.
RatioPairs thinned(const RatioPairs &p, int q) {
    std::vector<std::int32_t> s, c;
    for (std::size_t i = 0; i < p.s.size(); ++i) {
        const int copies = static_cast<int>(p.count[i]);
        const std::int32_t ts = static_cast<std::int32_t>(std::lround(p.s[i] / static_cast<double>(q)));
        const std::int32_t tc = static_cast<std::int32_t>(std::lround(p.c[i] / static_cast<double>(q)));
        if (ts + tc == 0) continue;
        for (int j = 0; j < copies; ++j) {
            s.push_back(ts);
            c.push_back(tc);
        }
    }
    return ratio_pairs(s.size(), s.data(), c.data());
}

// The thinning factor: counts of the screening copy keep about 16 reads per window.
int thinning(const RatioPairs &p) {
    std::vector<std::int32_t> totals;
    for (std::size_t i = 0; i < p.s.size(); ++i)
        for (int j = 0; j < static_cast<int>(p.count[i]); ++j) totals.push_back(p.s[i] + p.c[i]);
    if (totals.empty()) return 1;
    std::nth_element(totals.begin(), totals.begin() + totals.size() / 2, totals.end());
    const double median = totals[totals.size() / 2];
    return std::max(1, static_cast<int>(std::floor(std::sqrt(median / 16.0))));
}

bool same_reading(const Reading &a, const Reading &b) {
    return std::fabs(std::log(a.c0 / b.c0)) < 1e-3 && std::fabs(a.purity - b.purity) < 1e-3;
}

int normal_state(const std::vector<double> &K) {
    for (std::size_t k = 0; k < K.size(); ++k)
        if (K[k] == 1.0) return static_cast<int>(k);
    return 1;
}

// Of the readings within margin of the best, the one whose normal state holds the most windows,
// then the highest purity.
const Reading *admissible_choice(const std::vector<const Reading *> &family, double margin, int normal) {
    const Reading *best = nullptr;
    for (const Reading *r : family)
        if (!best || r->loglik > best->loglik) best = r;
    const Reading *choice = nullptr;
    for (const Reading *r : family) {
        if (r->loglik < best->loglik - margin) continue;
        if (!choice || r->weight[normal] > choice->weight[normal] + 1e-6 ||
            (std::fabs(r->weight[normal] - choice->weight[normal]) <= 1e-6 && r->purity > choice->purity))
            choice = r;
    }
    return choice;
}

double peak_c0(std::size_t n, const std::int32_t *sample, const std::int32_t *control) {
    int n_obs = static_cast<int>(n);
    double c0 = std::nan("");
    copyhmm_estimate_c0(&n_obs, const_cast<int *>(sample), const_cast<int *>(control), &c0);
    if (std::isfinite(c0) && c0 > 0.0) return c0;
    double s = 0.0, c = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        s += sample[i];
        c += control[i];
    }
    return s > 0.0 && c > 0.0 ? s / c : 1.0;
}

}  // namespace

RatioLevels estimate_ratio_levels(std::size_t n, const std::int32_t *sample,
                                  const std::int32_t *control, const std::vector<double> &K,
                                  std::optional<double> c0, std::optional<double> purity) {
    std::vector<std::int32_t> s, c;
    for (std::size_t i = 0; i < n; ++i)
        if (sample[i] + static_cast<std::int64_t>(control[i]) > 0) {
            s.push_back(sample[i]);
            c.push_back(control[i]);
        }
    const std::size_t S = K.size();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RatioLevels out{c0.value_or(nan), purity.value_or(1.0), RATIO_DISPERSION_MIN, !c0, !purity};
    out.log_likelihood = out.other_log_likelihood = out.other_c0 = out.other_purity = nan;
    if (s.empty() || S < 2) {
        if (!c0) out.c0 = 1.0;
        return out;
    }
    const RatioPairs exact = ratio_pairs(s.size(), s.data(), c.data());
    const int q = thinning(exact);
    const RatioPairs screen_pairs = q > 1 ? thinned(exact, q) : RatioPairs{};
    MixtureData screen(q > 1 ? screen_pairs : exact, K), full(exact, K);
    const double peak = c0 ? *c0 : peak_c0(s.size(), s.data(), c.data());
    const int normal = normal_state(K);

    // Starts: the peak taken as each state in turn (or c0 as given), pure and impure.
    std::vector<Reading> readings;
    const auto start = [&](double start_purity, std::size_t at_peak) {
        Reading r{c0 ? *c0 : peak / ratio_levels_of(K, start_purity)[at_peak], start_purity, 0.01,
                  std::vector<double>(S, 0.5 / static_cast<double>(S - 1)), 0.0};
        r.weight[at_peak] = 0.5;
        const Held held{c0.has_value(), purity.has_value() || start_purity == 1.0};
        Reading fitted = fit_mixture(screen, r, held, kScreenRounds);
        if (q > 1) fitted = fit_mixture(full, fitted, held, kPolishRounds);
        for (const Reading &other : readings)
            if (same_reading(other, fitted)) return;
        readings.push_back(fitted);
    };
    const std::vector<double> start_purities =
        purity ? std::vector<double>{*purity}
               : std::vector<double>(std::begin(kStartPurities), std::end(kStartPurities));
    for (std::size_t k = 0; k < S; ++k) {
        if (K[k] == 0.0 || (c0 && static_cast<int>(k) != normal)) continue;
        if (!purity) start(1.0, k);
        for (double p : start_purities) start(p, k);
    }
    for (Reading &r : readings) r = fit_dispersion(full, r);

    const double margin = std::log(static_cast<double>(s.size()));
    std::vector<const Reading *> pure, impure;
    for (const Reading &r : readings) (r.purity == 1.0 && !purity ? pure : impure).push_back(&r);
    const Reading *chosen = nullptr, *other = nullptr;
    if (purity) {
        chosen = admissible_choice(impure, margin, normal);
    } else {
        const Reading *best_pure = pure.empty() ? nullptr : admissible_choice(pure, margin, normal);
        const Reading *best_impure = impure.empty() ? nullptr : admissible_choice(impure, margin, normal);
        double top_pure = -std::numeric_limits<double>::infinity(), top_impure = top_pure;
        for (const Reading *r : pure) top_pure = std::max(top_pure, r->loglik);
        for (const Reading *r : impure) top_impure = std::max(top_impure, r->loglik);
        const bool impure_wins = best_impure && top_impure - top_pure > margin;
        chosen = impure_wins ? best_impure : best_pure;
        other = impure_wins ? best_pure : best_impure;
    }
    if (!chosen) chosen = &readings.front();
    out.c0 = chosen->c0;
    out.purity = purity ? *purity : chosen->purity;
    out.dispersion = chosen->v;
    out.log_likelihood = chosen->loglik;
    if (other) {
        out.other_log_likelihood = other->loglik;
        out.other_c0 = other->c0;
        out.other_purity = other->purity;
    }
    return out;
}

}  // namespace copyhmm
