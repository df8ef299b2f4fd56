// c0, purity and dispersion of the ratio model over the whole genome: maximum likelihood of a
// mixture of the states, from several starts, and the rule that picks one reading of the
// ladder of levels (see ratio_model.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "copyhmm_segment.h"
#include "fit/golden_section.h"
#include "segment/ratio_model.h"

namespace copyhmm {

namespace {

constexpr int kScreenRounds = 12;
constexpr int kPolishRounds = 6;
constexpr double kSettled = 1e-6;
constexpr double kRunVariance = 0.002;
constexpr std::size_t kMaxBlock = 50;
constexpr std::size_t kScreenBlocks = 1000;
constexpr std::size_t kDispersionWindows = 5000;
constexpr double kSplitChiSquare = 16.27;  // chi-square(3) at 0.001
constexpr int kShifts = 3;
constexpr double kOccupied = 0.01;
constexpr double kWeightFloor = 1e-9;
constexpr double kLowestPurity = 0.05;
const double kStartPurities[] = {0.6, 0.3};

struct Reading {
    double c0, purity, v, residual;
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
    ratio_log_emission(d.pairs, ratio_levels_of(d.K, r.purity, r.residual), r.c0, r.v, d.log_f, &d.regular);
    d.resp.resize(D * S);
    std::vector<double> log_w(S);
    for (std::size_t k = 0; k < S; ++k) log_w[k] = std::log(r.weight[k]);
    double loglik = 0.0;
    for (std::size_t i = 0; i < D; ++i) {
        double top = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < S; ++k) top = std::max(top, log_w[k] + d.log_f[i * S + k]);
        double total = 0.0;
        for (std::size_t k = 0; k < S; ++k) {
            const double x = log_w[k] + d.log_f[i * S + k] - top;
            total += d.resp[i * S + k] = x < -40.0 ? 0.0 : std::exp(x);
        }
        for (std::size_t k = 0; k < S; ++k) d.resp[i * S + k] /= total;
        loglik += d.pairs.count[i] * (top + std::log(total));
    }
    return loglik;
}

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

// What a fit holds at its starting value.
struct Held {
    bool c0, purity, v = false;
};

// The dispersion by moments of the log ratios about the states' levels, less their counting
// variance.
double moment_dispersion(const MixtureData &d, const Reading &r) {
    const std::size_t S = d.K.size(), D = d.pairs.s.size();
    const std::vector<double> level = ratio_levels_of(d.K, r.purity, r.residual);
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
        const double v = held.v ? r.v : moment_dispersion(d, r);
        for (std::size_t k = 0; k < S; ++k)
            if (deletion(d.K, k) && sh.info[k] > 0.0)
                r.residual = std::clamp((std::exp(sh.y[k]) / c0 - (1.0 - purity)) / purity, RATIO_DELETION_MIN,
                                        RATIO_DELETION_MAX);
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

// The marginal log-likelihood as a function of ln c0 or of purity, everything else held.
struct HeldObjective {
    MixtureData &d;
    Reading r;
    bool over_purity;
};

double negated_marginal(double x, void *context) {
    auto *o = static_cast<HeldObjective *>(context);
    Reading r = o->r;
    if (o->over_purity)
        r.purity = x;
    else
        r.c0 = std::exp(x);
    return -expectation(o->d, r);
}

// Expectation-maximisation converges slowly where the states' shares overlap; the last steps
// are therefore made directly on the likelihood: ln c0 (and purity, unless held) by golden-
// section search with the weights held, then a few rounds for the weights.
Reading refine(MixtureData &d, Reading r, Held held) {
    for (int pass = 0; pass < 1; ++pass) {
        if (!held.c0) {
            HeldObjective o{d, r, false};
            r.c0 = std::exp(chmm::golden_section_min(std::log(r.c0) - 0.01, std::log(r.c0) + 0.01, negated_marginal, &o,
                                                     "too many iterations in finding c0, cannot converge!"));
        }
        if (!held.purity) {
            HeldObjective o{d, r, true};
            r.purity = chmm::golden_section_min(std::max(kLowestPurity, r.purity - 0.03), std::min(1.0, r.purity + 0.03),
                                                negated_marginal, &o,
                                                "too many iterations in finding purity, cannot converge!");
        }
        r = fit_mixture(d, r, Held{true, true, true}, 3);
    }
    return r;
}

// Sums of consecutive runs of `size` windows (the last run may be shorter). Segments span far
// more windows than a run, so a run's windows mostly share one level, and at low depth its sums
// separate the levels that single windows cannot. A run across a change of level has a share
// between the two, which a finer ladder would explain: runs whose quarters differ are left out.
// A run's chi-square of its quarters' counts against its own share (3 degrees of freedom) is
// divided by the median over all runs over the median of chi-square(3) (2.366), so that
// overdispersed data keep their runs, and the run is left out beyond kSplitChiSquare.
struct Runs {
    std::vector<std::int32_t> s, c;
    double dispersion = RATIO_DISPERSION_MIN;  // of a run's log-odds, beyond counting
};

// Median of v (reordered).
double median_of(std::vector<double> &v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

Runs runs(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c, std::size_t size) {
    Runs all, kept;
    std::vector<double> chi, d2, counting;
    const auto clip = [](std::int64_t x) { return static_cast<std::int32_t>(std::min<std::int64_t>(x, INT32_MAX / 2)); };
    for (std::size_t from = 0; from < s.size(); from += size) {
        const std::size_t to = std::min(s.size(), from + size), len = to - from;
        std::int64_t q[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t part = (i - from) * 4 / len;
            q[part][0] += s[i];
            q[part][1] += c[i];
        }
        const std::int64_t ss = q[0][0] + q[1][0] + q[2][0] + q[3][0], cc = q[0][1] + q[1][1] + q[2][1] + q[3][1];
        all.s.push_back(clip(ss));
        all.c.push_back(clip(cc));
        double x2 = 0.0;
        const double p = (ss + 0.5) / (ss + cc + 1.0);
        for (int h = 0; h < 4; ++h) {
            const double n = static_cast<double>(q[h][0] + q[h][1]);
            if (n > 0) x2 += (q[h][0] - n * p) * (q[h][0] - n * p) / (n * p * (1.0 - p));
        }
        chi.push_back(x2);
        if (len > 1) {
            // The halves' log-odds difference, for the dispersion.
            const double a = q[0][0] + q[1][0] + 0.5, b = q[0][1] + q[1][1] + 0.5;
            const double e = q[2][0] + q[3][0] + 0.5, f = q[2][1] + q[3][1] + 0.5;
            const double d = std::log(a / b) - std::log(e / f);
            d2.push_back(d * d);
            counting.push_back(1.0 / a + 1.0 / b + 1.0 / e + 1.0 / f);
        }
    }
    // Single windows: neighbouring pairs take the halves' place for the dispersion.
    for (std::size_t i = 0; size == 1 && i + 1 < s.size(); i += 2) {
        const double x0 = std::log((s[i] + 0.5) / (c[i] + 0.5)), x1 = std::log((s[i + 1] + 0.5) / (c[i + 1] + 0.5));
        d2.push_back((x0 - x1) * (x0 - x1));
        counting.push_back(1.0 / (s[i] + 0.5) + 1.0 / (c[i] + 0.5) + 1.0 / (s[i + 1] + 0.5) + 1.0 / (c[i + 1] + 0.5));
    }
    // A robust start for the dispersion: the halves' differences have variance counting + 2 v_half
    // (0.4549 is the median of a squared standard normal), and a run's log-odds vary by v_half / 2.
    if (!d2.empty()) {
        const double v_half = (median_of(d2) / 0.4549 - median_of(counting)) / 2.0;
        all.dispersion = kept.dispersion =
            std::clamp(size == 1 ? v_half : v_half / 2.0, RATIO_DISPERSION_MIN, RATIO_DISPERSION_MAX);
    }
    if (size < 4) return all;
    std::vector<double> sorted = chi;
    const double scale = std::max(1.0, median_of(sorted) / 2.366);
    for (std::size_t i = 0; i < chi.size(); ++i)
        if (chi[i] / scale <= kSplitChiSquare) {
            kept.s.push_back(all.s[i]);
            kept.c.push_back(all.c[i]);
        }
    return kept;
}

// Every stride-th run.
RatioPairs pairs_of(const Runs &r, std::size_t stride) {
    std::vector<std::int32_t> s, c;
    for (std::size_t i = 0; i < r.s.size(); i += stride) {
        s.push_back(r.s[i]);
        c.push_back(r.c[i]);
    }
    return ratio_pairs(s.size(), s.data(), c.data());
}

// Windows per run: enough that a typical run's log-odds vary by at most kRunVariance, counting
// (4 / N for a share near one half) and dispersion together, at most kMaxBlock. The windows'
// dispersion is taken robustly from neighbouring pairs: their log-odds difference has variance
// counting + 2 v (0.4549 is the median of a squared standard normal).
std::size_t block_size(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c) {
    std::vector<double> totals(s.size()), d2, counting;
    for (std::size_t i = 0; i < s.size(); ++i) totals[i] = s[i] + static_cast<double>(c[i]);
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const double x0 = std::log((s[i] + 0.5) / (c[i] + 0.5)), x1 = std::log((s[i + 1] + 0.5) / (c[i + 1] + 0.5));
        d2.push_back((x0 - x1) * (x0 - x1));
        counting.push_back(1.0 / (s[i] + 0.5) + 1.0 / (c[i] + 0.5) + 1.0 / (s[i + 1] + 0.5) + 1.0 / (c[i + 1] + 0.5));
    }
    const double median = std::max(1.0, median_of(totals));
    const double v = d2.empty() ? 0.0 : std::max(0.0, (median_of(d2) / 0.4549 - median_of(counting)) / 2.0);
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil((4.0 / median + v) / kRunVariance)), 1, kMaxBlock);
}

bool same_reading(const Reading &a, const Reading &b) {
    return std::fabs(std::log(a.c0 / b.c0)) < 1e-3 && std::fabs(a.purity - b.purity) < 1e-3;
}

int normal_state(const std::vector<double> &K) {
    for (std::size_t k = 0; k < K.size(); ++k)
        if (K[k] == 1.0) return static_cast<int>(k);
    return 1;
}

// Whether the states of r that hold at least kOccupied of the weight (the deletion's included)
// all have copy numbers of one parity: then a ladder of twice the step holds the same levels,
// and r is that ladder's finer reading (the levels between absorb only noise).
bool finer_reading(const Reading &r, const std::vector<double> &K) {
    int parities = 0;
    for (std::size_t k = 0; k < K.size(); ++k)
        if (r.weight[k] >= kOccupied) parities |= 1 << (static_cast<int>(std::lround(2.0 * K[k])) % 2);
    return parities != 3;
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
    const std::size_t size = block_size(s, c);
    const Runs kept_runs = runs(s, c, size);
    const std::size_t n_blocks = std::max<std::size_t>(1, kept_runs.s.size());
    const std::size_t stride = (n_blocks + kScreenBlocks - 1) / kScreenBlocks;
    const RatioPairs block_pairs = pairs_of(kept_runs, 1);
    const RatioPairs screen_pairs = stride > 1 ? pairs_of(kept_runs, stride) : RatioPairs{};
    MixtureData screen(stride > 1 ? screen_pairs : block_pairs, K), full(block_pairs, K);
    const double peak = c0 ? *c0 : peak_c0(s.size(), s.data(), c.data());
    const int normal = normal_state(K);

    // Starts: the peak taken as each state in turn (or c0 as given), pure and impure, fitted on
    // the screening runs; each distinct result refitted on all runs.
    std::vector<Reading> screened, readings;
    const auto held = [&](const Reading &r) { return Held{c0.has_value(), purity.has_value() || r.purity == 1.0, true}; };
    // A reading found again replaces the earlier one when it is likelier.
    const auto add = [](std::vector<Reading> &to, const Reading &r) {
        for (Reading &other : to)
            if (same_reading(other, r)) {
                if (r.loglik > other.loglik) other = r;
                return;
            }
        to.push_back(r);
    };
    const auto start = [&](double start_purity, std::size_t at_peak) {
        Reading r{c0 ? *c0 : peak / ratio_levels_of(K, start_purity, RATIO_DELETION_FLOOR)[at_peak], start_purity,
                  kept_runs.dispersion,
                  RATIO_DELETION_FLOOR,
                  std::vector<double>(S, 0.5 / static_cast<double>(S - 1)), 0.0};
        r.weight[at_peak] = 0.5;
        add(screened, fit_mixture(screen, r, held(r), kScreenRounds));
    };
    const std::vector<double> start_purities =
        purity ? std::vector<double>{*purity}
               : std::vector<double>(std::begin(kStartPurities), std::end(kStartPurities));
    for (std::size_t k = 0; k < S; ++k) {
        if (K[k] == 0.0 || (c0 && static_cast<int>(k) != normal)) continue;
        if (!purity) start(1.0, k);
        if (purity || (K[k] >= 0.5 && K[k] <= 1.5))
            for (double p : start_purities) start(p, k);
    }
    // Only readings that the screening leaves within reach of their family's best are refitted.
    const double screen_margin = std::log(static_cast<double>(screen.pairs.count.size() ? n_blocks / stride : 1));
    double top[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const auto family = [&](const Reading &r) { return r.purity == 1.0 && !purity ? 0 : 1; };
    for (const Reading &r : screened) top[family(r)] = std::max(top[family(r)], r.loglik);
    for (const Reading &r : screened)
        if (r.loglik >= top[family(r)] - 2.0 * screen_margin)
            add(readings, stride > 1 ? fit_mixture(full, r, held(r), kPolishRounds) : r);
    // Levels are a + b n in the copy number n: calling the level of copy number n + j normal,
    // with a' = a + j b, explains the data exactly as well. The fits need not have found every
    // such reading of the likeliest ladders (the likeliest reading, and the likeliest pure one),
    // so they are added, their weights refitted with the levels held, for the rule below.
    if (!c0 && !purity) {
        std::vector<Reading> sources;
        const auto likeliest = [&](bool pure_only) {
            const Reading *best = nullptr;
            for (const Reading &r : readings)
                if ((!pure_only || r.purity == 1.0) && (!best || r.loglik > best->loglik)) best = &r;
            if (best) sources.push_back(*best);
        };
        likeliest(false);
        likeliest(true);
        for (const Reading &r : sources)
            for (int j = -kShifts; j <= kShifts; ++j) {
                const double a = r.c0 * (1.0 - r.purity), b = r.c0 * r.purity / 2.0;
                double shifted = a + j * b;
                if (j == 0 || shifted < -1e-9 * b) continue;
                if (shifted < 1e-9 * b) shifted = 0.0;
                Reading s = r;
                s.c0 = shifted + 2.0 * b;
                s.purity = shifted == 0.0 ? 1.0 : 2.0 * b / s.c0;
                if (s.purity < kLowestPurity) continue;
                // The state of copy number n takes the weight of copy number n + j.
                double sum = 0.0;
                for (std::size_t k = 0; k < S; ++k) {
                    s.weight[k] = 1e-3;
                    for (std::size_t l = 0; l < S; ++l)
                        if (2.0 * K[l] == 2.0 * K[k] + j) s.weight[k] = std::max(s.weight[k], r.weight[l]);
                    sum += s.weight[k];
                }
                for (double &w : s.weight) w /= sum;
                add(readings, fit_mixture(full, s, Held{true, true, true}, kPolishRounds));
            }
    }

    const double margin = std::log(static_cast<double>(n_blocks));
    std::vector<const Reading *> pure, impure;
    std::vector<Reading> polished;
    polished.reserve(2);
    for (const Reading &r : readings) {
        if (r.purity == 1.0 && !purity)
            pure.push_back(&r);
        else if (purity || !finer_reading(r, K))
            impure.push_back(&r);
    }
    const Reading *chosen = nullptr, *other = nullptr;
    const auto polish = [&](const Reading *r) -> const Reading * {
        if (!r) return r;
        polished.push_back(refine(full, *r, held(*r)));
        return &polished.back();
    };
    if (purity) {
        chosen = polish(admissible_choice(impure, margin, normal));
    } else {
        const Reading *best_pure = pure.empty() ? nullptr : admissible_choice(pure, margin, normal);
        const Reading *best_impure = impure.empty() ? nullptr : admissible_choice(impure, margin, normal);
        double top_pure = -std::numeric_limits<double>::infinity(), top_impure = top_pure;
        for (const Reading *r : pure) top_pure = std::max(top_pure, r->loglik);
        for (const Reading *r : impure) top_impure = std::max(top_impure, r->loglik);
        const bool impure_wins = best_impure && top_impure - top_pure > margin;
        chosen = polish(impure_wins ? best_impure : best_pure);
        other = impure_wins ? best_pure : best_impure;
    }
    if (!chosen) chosen = polish(&readings.front());
    out.c0 = chosen->c0;
    out.purity = purity ? *purity : chosen->purity;
    // The dispersion of single windows, with the levels and weights of the runs.
    std::vector<std::int32_t> ds, dc;
    for (std::size_t i = 0; i < s.size(); i += (s.size() + kDispersionWindows - 1) / kDispersionWindows) {
        ds.push_back(s[i]);
        dc.push_back(c[i]);
    }
    const RatioPairs window_pairs = ratio_pairs(ds.size(), ds.data(), dc.data());
    MixtureData windows(window_pairs, K);
    out.dispersion = fit_dispersion(windows, *chosen).v;
    out.deletion_level = chosen->residual;
    out.log_likelihood = chosen->loglik;
    if (other) {
        out.other_log_likelihood = other->loglik;
        out.other_c0 = other->c0;
        out.other_purity = other->purity;
    }
    return out;
}

}  // namespace copyhmm
