// c0, purity and dispersion of the ratio model over the whole genome: mixtures fitted from
// several starts, every equally good shift of the likeliest ladders, and the rule that picks one
// reading of the ladder of levels (see ratio_model.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "copyhmm_segment.h"
#include "models/c0_peak.h"
#include "models/ratio/mixture.h"
#include "models/ratio/ratio_model.h"
#include "models/ratio/runs.h"

namespace copyhmm {

namespace {

constexpr int kScreenRounds = 12;
constexpr int kPolishRounds = 6;
constexpr std::size_t kScreenRuns = 1000;
constexpr std::size_t kDispersionWindows = 5000;
constexpr int kShifts = 3;
constexpr double kOccupied = 0.01;
const double kStartPurities[] = {0.6, 0.3};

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

// The likeliest log-likelihood of a family over its readings that are not finer ones (over all
// of them when every one is finer): a finer reading's extra levels absorb noise, so it would set
// the bar too high for the coarser one.
double family_top(const std::vector<const Reading *> &family, const std::vector<double> &K) {
    double top = -std::numeric_limits<double>::infinity(), top_all = top;
    for (const Reading *r : family) {
        top_all = std::max(top_all, r->loglik);
        if (!finer_reading(*r, K)) top = std::max(top, r->loglik);
    }
    return std::isfinite(top) ? top : top_all;
}

// Of the readings within margin of the family's top, those whose normal state holds within
// kOccupied of the most windows; of those a coarser reading before a finer one, then the highest
// purity, then the likeliest.
const Reading *admissible_choice(const std::vector<const Reading *> &family, double margin, int normal,
                                 const std::vector<double> &K) {
    const double top = family_top(family, K);
    double most = 0.0;
    for (const Reading *r : family)
        if (r->loglik >= top - margin) most = std::max(most, r->weight[normal]);
    const Reading *choice = nullptr;
    const auto key = [&K](const Reading *r) { return std::make_tuple(!finer_reading(*r, K), r->purity, r->loglik); };
    for (const Reading *r : family)
        if (r->loglik >= top - margin && r->weight[normal] >= most - kOccupied && (!choice || key(r) > key(choice)))
            choice = r;
    return choice;
}

double peak_c0(std::size_t n, const std::int32_t *sample, const std::int32_t *control) {
    const double c0 = estimate_c0_peak(n, sample, control);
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
                                  const std::int32_t *control, const std::vector<double> &states,
                                  std::optional<double> c0, std::optional<double> purity) {
    // The ladder is read on the states up to RATIO_LADDER_TOP copies of the normal genome; more
    // would let it be read at half its step (see ratio_model.h).
    std::vector<double> K;
    for (double k : states)
        if (k <= RATIO_LADDER_TOP) K.push_back(k);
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
    const double window_v = neighbour_dispersion(s, c);
    const std::size_t size = run_size(s, c, window_v);
    const Runs kept_runs = runs(s, c, size, window_v);
    const std::size_t n_blocks = std::max<std::size_t>(1, kept_runs.s.size());
    const std::size_t stride = (n_blocks + kScreenRuns - 1) / kScreenRuns;
    const RatioPairs block_pairs = pairs_of(kept_runs, 1);
    const RatioPairs screen_pairs = stride > 1 ? pairs_of(kept_runs, stride) : RatioPairs{};
    MixtureData screen(stride > 1 ? screen_pairs : block_pairs, K), full(block_pairs, K);
    const double peak = c0 ? *c0 : peak_c0(s.size(), s.data(), c.data());
    const int normal = normal_state(K);

    // Starts: the peak taken as each state in turn (or c0 as given), pure and impure, fitted on
    // the screening runs; each distinct result refitted on all runs.
    std::vector<Reading> screened, readings;
    const auto held = [&](const Reading &r) { return Held{c0.has_value(), purity.has_value() || r.purity == 1.0}; };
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
                if (s.purity < RATIO_LOWEST_PURITY) continue;
                // The state of copy number n takes the weight of copy number n + j.
                double sum = 0.0;
                for (std::size_t k = 0; k < S; ++k) {
                    s.weight[k] = 1e-3;
                    for (std::size_t l = 0; l < S; ++l)
                        if (2.0 * K[l] == 2.0 * K[k] + j) s.weight[k] = std::max(s.weight[k], r.weight[l]);
                    sum += s.weight[k];
                }
                for (double &w : s.weight) w /= sum;
                add(readings, fit_mixture(full, s, Held{true, true}, kPolishRounds));
            }
    }

    const double margin = std::log(static_cast<double>(n_blocks));
    std::vector<const Reading *> pure, impure;
    std::vector<Reading> polished;
    polished.reserve(2);
    for (const Reading &r : readings) {
        if (r.purity == 1.0 && !purity)
            pure.push_back(&r);
        else
            impure.push_back(&r);
    }
    const Reading *chosen = nullptr, *other = nullptr;
    const auto polish = [&](const Reading *r) -> const Reading * {
        if (!r) return r;
        polished.push_back(refine(full, *r, held(*r)));
        return &polished.back();
    };
    if (purity) {
        chosen = polish(admissible_choice(impure, margin, normal, K));
    } else {
        const Reading *best_pure = pure.empty() ? nullptr : admissible_choice(pure, margin, normal, K);
        const Reading *best_impure = impure.empty() ? nullptr : admissible_choice(impure, margin, normal, K);
        // The families are compared on the interior runs (ratio_runs.h), each reading's weights
        // refitted there with its levels held: a run that spans a change of level, or holds an
        // event shorter than itself, lies between two levels, where a finer impure ladder has a
        // level and the pure one has none, so with such runs kept the finer ladder wins by
        // explaining breakpoints, not levels.
        const Runs interior = interior_runs(kept_runs);
        const RatioPairs interior_pairs = pairs_of(interior.s.empty() ? kept_runs : interior, 1);
        MixtureData inner(interior_pairs, K);
        const auto on_interior = [&](const std::vector<const Reading *> &family, std::vector<Reading> &store) {
            store.clear();
            store.reserve(family.size());
            std::vector<const Reading *> refitted;
            for (const Reading *r : family) {
                store.push_back(fit_mixture(inner, *r, Held{true, true}, kPolishRounds));
                refitted.push_back(&store.back());
            }
            return refitted;
        };
        std::vector<Reading> pure_store, impure_store;
        const std::vector<const Reading *> pure_inner = on_interior(pure, pure_store);
        const std::vector<const Reading *> impure_inner = on_interior(impure, impure_store);
        double n_inner = 0.0;
        for (double m : interior_pairs.count) n_inner += m;
        const double top_pure = pure.empty() ? -std::numeric_limits<double>::infinity() : family_top(pure_inner, K);
        const bool impure_wins =
            best_impure && family_top(impure_inner, K) - top_pure > std::log(std::max(1.0, n_inner));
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
