// c0, purity and dispersion of the ratio model over the whole genome: mixtures fitted from
// several starts, every equally good shift of the likeliest ladders, and the rule that picks one
// reading of the ladder of levels (see ratio_model.h).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "copyhmm_segment.h"
#include "core/parallel_for.h"
#include "models/c0_peak.h"
#include "models/ratio/mixture.h"
#include "models/ratio/ratio_model.h"
#include "models/ratio/runs.h"
#include "models/ratio/solutions.h"
#include "models/ratio/subclonal_states.h"

namespace copyhmm {

namespace {

constexpr int kScreenRounds = 12;
constexpr int kPolishRounds = 6;
constexpr std::size_t kScreenRuns = 1000;
constexpr std::size_t kDispersionWindows = 5000;
constexpr int kShifts = 3;
constexpr double kOccupied = 0.01;
// A pure reading that calls less than this share of the windows normal gives way to an impure
// one within the margin that calls more of them normal than it calls anything else.
constexpr double kFewNormal = 0.1;
constexpr double kCoveredReads = 10.0;  // a normal run without them: probability below 5e-5
// Windows in a stretch at 0 copies beyond which it is no homozygous deletion (long_deletions).
constexpr double kLongestDeletion = 50.0;
const double kStartPurities[] = {0.9, 0.6, 0.3};
// Correlated noise (residual_noise): a lag-1 correlation of the interior runs' residuals above
// kCorrelatedNoise, residuals clipped at kResidualClip standard deviations (a run between levels
// or an outlier weighs no more than that), correlations summed over at most kLongestLag lags.
constexpr double kCorrelatedNoise = 0.4;
// Or the interior runs' dispersion about those levels exceeding the neighbour estimate by more
// than kSharedNoise times a run's counting variance (residual_noise).
constexpr double kSharedNoise = 0.5;
constexpr double kResidualClip = 3.0;
constexpr std::size_t kLongestLag = 100;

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
        if (r.weight[k] >= kOccupied)
            parities |= 1 << (static_cast<int>(std::lround(2.0 * K[k])) % 2);
    return parities != 3;
}

// The likeliest log-likelihood of a family over its readings that are not finer ones (over all
// of them when every one is finer): a finer reading's extra levels absorb noise, so it would set
// the bar too high for the coarser one.
double family_top(const std::vector<Reading> &family, const std::vector<double> &K) {
    double top = -std::numeric_limits<double>::infinity(), top_all = top;
    for (const Reading &r : family) {
        top_all = std::max(top_all, r.loglik);
        if (!finer_reading(r, K)) top = std::max(top, r.loglik);
    }
    return std::isfinite(top) ? top : top_all;
}

// Of the readings within margin of the family's top, those whose normal state holds within
// kOccupied of the most windows; of those a coarser reading before a finer one, then the highest
// purity, then the likeliest: its index. None when no reading qualifies.
std::optional<std::size_t> admissible_choice(const std::vector<Reading> &family, double margin,
                                             int normal, const std::vector<double> &K) {
    const double top = family_top(family, K);
    double most = 0.0;
    for (const Reading &r : family)
        if (r.loglik >= top - margin) most = std::max(most, r.weight[normal]);
    const auto key = [&K](const Reading &r) {
        return std::make_tuple(!finer_reading(r, K), r.purity, r.loglik);
    };
    std::optional<std::size_t> choice;
    for (std::size_t i = 0; i < family.size(); ++i) {
        const Reading &r = family[i];
        if (r.loglik >= top - margin && r.weight[normal] >= most - kOccupied &&
            (!choice || key(r) > key(family[*choice])))
            choice = i;
    }
    return choice;
}

double peak_c0(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
               int threads) {
    const double c0 = estimate_c0_peak(n, sample, control, threads);
    if (std::isfinite(c0) && c0 > 0.0) return c0;
    double s = 0.0, c = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        s += sample[i];
        c += control[i];
    }
    return s > 0.0 && c > 0.0 ? s / c : 1.0;
}

// The c0 and purity the caller gave, and what they imply for the fits.
struct Given {
    std::optional<double> c0, purity;
    // Whether the fits read the runs' dispersion with each reading's levels instead of holding
    // it at the neighbour estimate, and how many times correlated noise inflates a lead in
    // log-likelihood (1 when the noise is independent), the margins taken that many times:
    // see estimate_ratio_levels.
    bool fit_v = false;
    double inflation = 1.0;
    // A fit holds c0 when it is given, and purity when it is given or the reading is pure.
    Held held(const Reading &r) const {
        return Held{c0.has_value(), purity.has_value() || r.purity == 1.0, !fit_v};
    }
    // A fit of the weights alone, the levels held.
    Held levels() const { return Held{true, true, !fit_v}; }
    // The pure family: readings of purity 1 when purity is estimated; all others are impure.
    bool pure(const Reading &r) const { return r.purity == 1.0 && !purity; }
};

// The data of the genome-wide fits: the runs, their distinct pairs, and those of every stride-th
// run for the screening (none when the stride is 1: the screening then takes all runs).
struct LevelData {
    Runs kept;
    // The interior runs of kept (runs.h), and the pairs of the interior runs (of kept when none
    // is interior): the rule judges the readings on them.
    Runs interior;
    RatioPairs interior_pairs;
    std::size_t run_windows = 1;  // the windows of a run
    std::size_t n_blocks = 1, stride = 1;
    RatioPairs block_pairs, screen_pairs;
};

// The runs without sample reads where the normal level, at c0 as peak, expects at least
// kCoveredReads of them (a chromosome the tumour lost against a normal that has it, homozygous
// deletions without mismapped reads) left out, unless no other runs remain. Only a deletion at
// its lowest level explains them, and nothing under an impure reading: counted, they spread
// over the states by the outlier part, pull every state's share and so c0 and purity down, and
// weigh on the choice between pure and impure readings; they tell nothing about either.
Runs without_empty_runs(const Runs &r, double peak) {
    Runs out;
    out.dispersion = r.dispersion;
    for (std::size_t i = 0; i < r.s.size(); ++i) {
        if (r.s[i] == 0 && r.c[i] * peak >= kCoveredReads) continue;
        out.s.push_back(r.s[i]);
        out.c.push_back(r.c[i]);
    }
    return out.s.empty() ? r : out;
}

LevelData level_data(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c,
                     double peak, int threads) {
    const double window_v = neighbour_dispersion(s, c, threads);
    const std::size_t size = run_size(s, c, window_v, threads);
    LevelData d;
    d.kept = without_empty_runs(runs(s, c, size, window_v, threads), peak);
    d.run_windows = size;
    d.n_blocks = std::max<std::size_t>(1, d.kept.s.size());
    d.stride = (d.n_blocks + kScreenRuns - 1) / kScreenRuns;
    // The runs' distinct pairs, all of them, the interior ones and the screening's every
    // stride-th, side by side.
    parallel_for(d.stride > 1 ? 3 : 2, threads, [&](int i) {
        if (i == 0) {
            d.block_pairs = pairs_of(d.kept, 1, threads);
        } else if (i == 1) {
            d.interior = interior_runs(d.kept, threads);
            d.interior_pairs = pairs_of(d.interior.s.empty() ? d.kept : d.interior, 1, threads);
        } else {
            d.screen_pairs = pairs_of(d.kept, d.stride, threads);
        }
    });
    return d;
}

// A reading found again replaces the earlier one when it is likelier.
void add_reading(std::vector<Reading> &to, const Reading &r) {
    for (Reading &other : to)
        if (same_reading(other, r)) {
            if (r.loglik > other.loglik) other = r;
            return;
        }
    to.push_back(r);
}

// The start that takes the peak to be state at_peak under start_purity (or c0 as given), with
// half the weight on that state and the rest spread evenly.
Reading start_reading(const std::vector<double> &K, const Given &given, double peak,
                      double start_purity, std::size_t at_peak, double dispersion) {
    const std::size_t S = K.size();
    const double c0 =
        given.c0 ? *given.c0
                 : peak / ratio_levels_of(K, start_purity, RATIO_DELETION_FLOOR)[at_peak];
    Reading r{c0, start_purity, dispersion, RATIO_DELETION_FLOOR,
              std::vector<double>(S, 0.5 / static_cast<double>(S - 1)), 0.0};
    r.weight[at_peak] = 0.5;
    return r;
}

// Starts: the peak taken as each state in turn (or c0 as given), pure and impure, fitted on the
// screening runs.
std::vector<Reading> screen_starts(MixtureData &screen, const Given &given, double peak,
                                   double dispersion, int normal) {
    const std::vector<double> &K = screen.K;
    std::vector<MixtureStart> starts;
    const auto start = [&](double start_purity, std::size_t at_peak) {
        const Reading r = start_reading(K, given, peak, start_purity, at_peak, dispersion);
        starts.push_back({r, given.held(r)});
    };
    const std::vector<double> start_purities =
        given.purity ? std::vector<double>{*given.purity}
                     : std::vector<double>(std::begin(kStartPurities), std::end(kStartPurities));
    for (std::size_t k = 0; k < K.size(); ++k) {
        if (K[k] == 0.0 || (given.c0 && static_cast<int>(k) != normal)) continue;
        if (!given.purity) start(1.0, k);
        if (given.purity || (K[k] >= 0.5 && K[k] <= 1.5))
            for (double p : start_purities) start(p, k);
    }
    std::vector<Reading> screened;
    for (const Reading &r : fit_mixtures(screen, starts, kScreenRounds)) add_reading(screened, r);
    return screened;
}

// Each distinct screened reading that the screening leaves within reach of its family's best,
// refitted on all runs (as it is when the screening took all runs).
std::vector<Reading> refit_within_reach(const std::vector<Reading> &screened, MixtureData &full,
                                        const Given &given, const LevelData &data,
                                        std::size_t screen_pair_count) {
    const double screen_margin =
        std::log(static_cast<double>(screen_pair_count ? data.n_blocks / data.stride : 1));
    double top[2] = {-std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()};
    for (const Reading &r : screened) {
        const int f = given.pure(r) ? 0 : 1;
        top[f] = std::max(top[f], r.loglik);
    }
    std::vector<MixtureStart> within;
    for (const Reading &r : screened)
        if (r.loglik >= top[given.pure(r) ? 0 : 1] - 2.0 * screen_margin)
            within.push_back({r, given.held(r)});
    const std::vector<Reading> refitted =
        data.stride > 1 ? fit_mixtures(full, within, kPolishRounds) : std::vector<Reading>{};
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < within.size(); ++i)
        add_reading(readings, data.stride > 1 ? refitted[i] : within[i].r);
    return readings;
}

// The likeliest of the readings (of the pure ones only when pure_only), if any.
std::optional<Reading> likeliest(const std::vector<Reading> &readings, bool pure_only) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < readings.size(); ++i)
        if ((!pure_only || readings[i].purity == 1.0) &&
            (!best || readings[i].loglik > readings[*best].loglik))
            best = i;
    if (!best) return std::nullopt;
    return readings[*best];
}

// r's ladder read with copy number n + j called normal: levels a + b n become a' + b n with
// a' = a + j b; none when a' is negative or the purity falls below RATIO_LOWEST_PURITY. The
// state of copy number n takes the weight of copy number n + j (1e-3 where there is none).
std::optional<Reading> shifted_reading(const Reading &r, int j, const std::vector<double> &K) {
    const std::size_t S = K.size();
    const double a = r.c0 * (1.0 - r.purity), b = r.c0 * r.purity / 2.0;
    double shifted = a + j * b;
    if (shifted < -1e-9 * b) return std::nullopt;
    if (shifted < 1e-9 * b) shifted = 0.0;
    Reading s = r;
    s.c0 = shifted + 2.0 * b;
    s.purity = shifted == 0.0 ? 1.0 : 2.0 * b / s.c0;
    if (s.purity < RATIO_LOWEST_PURITY) return std::nullopt;
    double sum = 0.0;
    for (std::size_t k = 0; k < S; ++k) {
        s.weight[k] = 1e-3;
        for (std::size_t l = 0; l < S; ++l)
            if (2.0 * K[l] == 2.0 * K[k] + j) s.weight[k] = std::max(s.weight[k], r.weight[l]);
        sum += s.weight[k];
    }
    for (double &w : s.weight) w /= sum;
    return s;
}

// r's ladder at twice its step, the normal level kept: copy number 2 + 2 d read as 2 + d, at
// twice the purity; none when that passes 1. The state of copy number m takes the weight of
// copy number 2 m - 2 (1e-3 where there is none).
std::optional<Reading> coarser_reading(const Reading &r, const std::vector<double> &K) {
    if (2.0 * r.purity > 1.0) return std::nullopt;
    Reading s = r;
    s.purity = 2.0 * r.purity;
    double sum = 0.0;
    for (std::size_t k = 0; k < K.size(); ++k) {
        s.weight[k] = 1e-3;
        for (std::size_t l = 0; l < K.size(); ++l)
            if (2.0 * K[l] == 4.0 * K[k] - 2.0) s.weight[k] = std::max(s.weight[k], r.weight[l]);
        sum += s.weight[k];
    }
    for (double &w : s.weight) w /= sum;
    return s;
}

// Levels are a + b n in the copy number n: calling the level of copy number n + j normal
// explains the data exactly as well. The fits need not have found every such reading of the
// likeliest ladders (the likeliest reading, and the likeliest pure one), so they are added,
// their weights refitted with the levels held, for the rule that picks one. So is the pure
// reading of every impure one's normal level (its c0 at purity 1): where the interior runs
// hold (almost) only the normal level, as in a genome whose events are all shorter than a run,
// they cannot tell the purity, every impure reading of that level ties with the pure one, and
// the pure fits themselves may have drifted to a ladder of half the step that the runs between
// levels favour; the pure reading must be there for the rule to keep it. It is added for the
// impure readings within ln(runs) of the likeliest over all runs, when it is within the margin
// of its source on the interior runs: a pure reading far from every level would set the pure
// family's best (family_top) too low.
void add_shifted_readings(std::vector<Reading> &readings, MixtureData &full, const LevelData &data,
                          const Given &given) {
    std::vector<Reading> sources;
    for (const bool pure_only : {false, true})
        if (const std::optional<Reading> best = likeliest(readings, pure_only))
            sources.push_back(*best);
    std::vector<MixtureStart> shifted;
    for (const Reading &r : sources)
        for (int j = -kShifts; j <= kShifts; ++j) {
            if (j == 0) continue;
            if (const std::optional<Reading> s = shifted_reading(r, j, full.K))
                shifted.push_back({*s, given.levels()});
        }
    for (const Reading &r : fit_mixtures(full, shifted, kPolishRounds)) add_reading(readings, r);
    MixtureData inner(data.interior_pairs, full.K, full.threads);
    double runs = 0.0, all_runs = 0.0;
    for (double m : data.interior_pairs.count) runs += m;
    for (double m : full.pairs.count) all_runs += m;
    const double margin = std::log(std::max(1.0, runs));
    const std::vector<Reading> found = readings;
    const double reach = likeliest(found, false)->loglik - std::log(std::max(1.0, all_runs));
    // Each impure reading within reach and its pure one, fitted on the interior runs in one
    // batch: the pure one is added, as fitted on all runs, where it ties.
    std::vector<MixtureStart> tests;
    for (const Reading &r : found)
        if (r.purity < 1.0 && r.loglik >= reach) {
            Reading c = r;
            c.purity = 1.0;
            tests.push_back({r, given.levels()});
            tests.push_back({c, given.levels()});
        }
    const std::vector<Reading> tested = fit_mixtures(inner, tests, kPolishRounds);
    std::vector<MixtureStart> tied;
    for (std::size_t i = 0; i < tests.size(); i += 2)
        if (tested[i + 1].loglik >= tested[i].loglik - margin) tied.push_back(tests[i + 1]);
    for (const Reading &r : fit_mixtures(full, tied, kPolishRounds)) add_reading(readings, r);
}

// The readings of one family, each as fitted on all runs and with its weights refitted on the
// interior runs (runs.h) with its levels held. A run that spans a change of level, or holds an
// event shorter than itself, lies between two levels, where a finer ladder, or one of another
// step, has a level and the true one has none: with such runs counted, a ladder could win by
// explaining breakpoints, not levels, and the more breakpoints the genome has (many short
// contigs with events), the more it would win by.
struct Family {
    std::vector<Reading> all, interior;
};

Family family_of(const std::vector<Reading> &readings, bool pure, const Given &given,
                 const MixtureData &inner) {
    Family f;
    std::vector<MixtureStart> starts;
    for (const Reading &r : readings)
        if (given.pure(r) == pure) {
            f.all.push_back(r);
            starts.push_back({r, given.levels()});
        }
    f.interior = fit_mixtures(inner, starts, kPolishRounds);
    return f;
}

// The family's admissible reading, as fitted on all runs, judged on the interior runs.
std::optional<Reading> admissible_of(const Family &f, double margin, int normal,
                                     const std::vector<double> &K) {
    if (f.all.empty()) return std::nullopt;
    const std::optional<std::size_t> i = admissible_choice(f.interior, margin, normal, K);
    if (!i) return std::nullopt;
    return f.all[*i];
}

struct Choice {
    Reading chosen;                // refined on all runs
    Reading picked;                // the reading chosen, as fitted
    std::optional<Reading> other;  // the best reading of the other family, as fitted
};

// Whether the pure family's reading gives way to the impure one's although that does not lead
// by the margin on the interior runs: the pure reading has (almost) no window at the normal
// level, the impure one has, and over all runs the impure one is within the margin of it or
// likelier; or the pure reading calls under kFewNormal of the windows normal and the impure
// one's commonest state is the normal one. The levels of an impure ladder at low depth or
// purity lie about as a pure ladder's of higher copy numbers; that pure reading, calling
// (almost) no window normal and every one gained, is no likelier, and the commonest level is
// read as normal in the impure one.
bool normal_gives_way(const std::optional<Reading> &pure, const Reading &impure, int normal,
                      double margin) {
    if (!pure || impure.loglik < pure->loglik - margin) return false;
    if (pure->weight[normal] < kOccupied && impure.weight[normal] >= kOccupied) return true;
    const double commonest = *std::max_element(impure.weight.begin(), impure.weight.end());
    return pure->weight[normal] < kFewNormal && impure.weight[normal] == commonest;
}

// The reading of the ladder, every reading judged on the interior runs with the margin ln of
// their number: with purity given, the admissible impure reading; else the admissible reading
// of the family that wins there, the impure one only when its best leads the pure one's by more
// than the margin, or is within the margin of it and the pure one gives way (above). The first
// reading when none is admissible. The chosen reading is refined on all runs.
Choice choose_reading(const std::vector<Reading> &readings, MixtureData &full, const LevelData &data,
                      const Given &given, int normal) {
    const std::vector<double> &K = full.K;
    MixtureData inner(data.interior_pairs, K, full.threads);
    double n_inner = 0.0;
    for (double m : data.interior_pairs.count) n_inner += m;
    const double margin = std::log(std::max(1.0, n_inner)) * given.inflation;
    // The two families fitted side by side.
    Family families[2];
    parallel_for(2, full.threads, [&](int pure) { families[pure] = family_of(readings, pure == 1, given, inner); });
    const Family &pure = families[1], &impure = families[0];
    std::optional<Reading> choice, other;
    if (given.purity) {
        choice = admissible_of(impure, margin, normal, K);
    } else {
        const std::optional<Reading> best_pure = admissible_of(pure, margin, normal, K);
        const std::optional<Reading> best_impure = admissible_of(impure, margin, normal, K);
        const double lead = family_top(impure.interior, K) - family_top(pure.interior, K);
        const bool impure_wins =
            best_impure && (lead > margin || normal_gives_way(best_pure, *best_impure, normal, margin));
        choice = impure_wins ? best_impure : best_pure;
        other = impure_wins ? best_pure : best_impure;
    }
    const Reading &picked = choice ? *choice : readings.front();
    return Choice{refine(full, picked, given.held(picked)), picked, other};
}

// Whether r has a coarser reading (twice its purity) and most of its runs at 0 copies lie in
// stretches of neighbouring runs (in genome order) longer than kLongestDeletion windows.
// Homozygous deletions span small regions; long stretches at 0 copies of an impure reading are
// losses of one copy read at half the purity, the levels between that ladder's rungs being
// changes in part of the tumour's cells. (At purity above 1/2 the level of 0 copies is no other
// reading's one-copy level.)
bool long_deletions(MixtureData &full, const Reading &r, const LevelData &data) {
    if (2.0 * r.purity > 1.0) return false;
    const std::size_t S = full.K.size();
    std::size_t deletion = S;
    for (std::size_t k = 0; k < S; ++k)
        if (full.K[k] == 0.0) deletion = k;
    if (deletion == S || r.weight[deletion] <= 0.0) return false;
    expectation(full, r);
    const std::vector<int> &pair = full.pairs.of_window;
    std::size_t zero = 0, in_long = 0, stretch = 0;
    const auto close = [&] {
        if (static_cast<double>(stretch * data.run_windows) > kLongestDeletion) in_long += stretch;
        stretch = 0;
    };
    for (std::size_t j = 0; j < pair.size(); ++j) {
        if (full.resp[static_cast<std::size_t>(pair[j]) * S + deletion] >= 0.5) {
            ++zero;
            ++stretch;
        } else {
            close();
        }
    }
    close();
    return in_long > 0 && 2 * in_long >= zero;
}

// The plausible readings, with the plausible coarser readings (fitted) of the implausible
// finer ones added to them and to readings: an implausible finer reading is most often the
// ladder read at half its step, one-copy losses taken for homozygous deletions.
std::vector<Reading> plausible_readings(std::vector<Reading> &readings, MixtureData &full,
                                        const Given &given) {
    const std::vector<double> &K = full.K;
    std::vector<Reading> plausible, coarser;
    std::vector<MixtureStart> starts;
    for (const Reading &r : readings) {
        if (plausible_reading(r, K)) {
            plausible.push_back(r);
            continue;
        }
        if (given.purity || !finer_reading(r, K)) continue;
        if (const std::optional<Reading> c = coarser_reading(r, K))
            starts.push_back({*c, given.held(*c)});
    }
    for (const Reading &fitted : fit_mixtures(full, starts, kPolishRounds))
        if (plausible_reading(fitted, K)) add_reading(coarser, fitted);
    for (const Reading &r : coarser) {
        add_reading(plausible, r);
        add_reading(readings, r);
    }
    return plausible;
}

// The rule's choice, among the plausible readings (solutions.h) when it falls on an
// implausible one and plausible ones exist, or its coarser reading when its 0 copies come in
// long stretches; with ploidy given, the reading nearest it instead.
Choice plausible_choice(std::vector<Reading> &readings, MixtureData &full, const LevelData &data,
                        const Given &given, int normal, std::optional<double> ploidy) {
    const std::vector<double> &K = full.K;
    if (ploidy) {
        const Reading &picked = readings[nearest_ploidy(readings, *ploidy, K)];
        return Choice{refine(full, picked, given.held(picked)), picked, std::nullopt};
    }
    Choice choice = choose_reading(readings, full, data, given, normal);
    // A plausible reading whose 0 copies come in long stretches is read at its coarser ladder,
    // the purity doubled (its levels between that ladder's rungs are subclonal), when that is
    // plausible too.
    if (!given.purity && plausible_reading(choice.chosen, K) &&
        long_deletions(full, choice.chosen, data))
        if (const std::optional<Reading> c = coarser_reading(choice.chosen, K)) {
            Reading fitted = fit_mixture(full, *c, Held{given.c0.has_value(), true, !given.fit_v}, kPolishRounds);
            fitted = refine(full, fitted, given.held(fitted));
            if (plausible_reading(fitted, K) && !long_deletions(full, fitted, data)) {
                add_reading(readings, fitted);
                return Choice{fitted, fitted, choice.picked};
            }
        }
    if (plausible_reading(choice.chosen, K)) return choice;
    const std::vector<Reading> plausible = plausible_readings(readings, full, given);
    if (!plausible.empty()) choice = choose_reading(plausible, full, data, given, normal);
    return choice;
}

// The readings and the rule's choice among them.
Choice read_ladder(std::vector<Reading> &readings, MixtureData &screen, MixtureData &full,
                   const LevelData &data, const Given &given, double peak, int normal,
                   std::optional<double> ploidy) {
    const std::vector<Reading> screened =
        screen_starts(screen, given, peak, data.kept.dispersion, normal);
    readings = refit_within_reach(screened, full, given, data, screen.pairs.count.size());
    if (!given.c0 && !given.purity) add_shifted_readings(readings, full, data, given);
    if (readings.empty())
        throw std::runtime_error(given.c0 ? "no reading of the windows' levels fits the given c0"
                                          : "no reading of the windows' levels could be made");
    return plausible_choice(readings, full, data, given, normal, ploidy);
}

// The likeliest plausible reading (the likeliest one when none is plausible).
const Reading &likeliest_plausible(const std::vector<Reading> &readings, const std::vector<double> &K) {
    const Reading *best = nullptr;
    for (const bool plausible_only : {true, false}) {
        for (const Reading &r : readings)
            if ((!plausible_only || plausible_reading(r, K)) && (!best || r.loglik > best->loglik))
                best = &r;
        if (best) break;
    }
    return *best;
}

// The serial correlation of the interior runs' residuals about their levels under r, in genome
// order: each run at its likeliest state (the deletion's runs left out), its residual in units
// of its standard deviation (counting and r's dispersion), clipped at kResidualClip. rho1 is the
// lag-1 correlation; inflation, 1 + 2 times the sum of the correlations over the lags up to
// the first that is not positive (at most kLongestLag), is how many times the variance of a
// sum over the runs exceeds that of independent ones.
// excess is the interior runs' dispersion about r's levels and weights (fitted, maximum
// likelihood) beyond r's own, the neighbour estimate of the runs' halves, in units of a run's
// counting variance (the median over the runs of 1 / s + 1 / c): the noise that neighbouring
// windows share, measured against what the counts of both libraries allow, so that the depth of
// either library (and the share c0 gives the control) does not change its scale.
struct ResidualNoise {
    double rho1, inflation, excess;
};

ResidualNoise residual_noise(const LevelData &data, const Reading &r, const std::vector<double> &K,
                             int threads) {
    const bool inner = data.interior.s.size() >= 2;
    const Runs &used = inner ? data.interior : data.kept;
    const RatioPairs &pairs = inner ? data.interior_pairs : data.block_pairs;
    MixtureData d(pairs, K, threads);
    expectation(d, r);
    const std::size_t S = K.size();
    const std::vector<double> level = ratio_levels_of(K, r.purity, r.residual);
    std::vector<double> z;
    for (std::size_t i = 0; i < used.s.size(); ++i) {
        const std::size_t p = static_cast<std::size_t>(pairs.of_window[i]);
        std::size_t best = 0;
        for (std::size_t k = 1; k < S; ++k)
            if (d.resp[p * S + k] > d.resp[p * S + best]) best = k;
        if (K[best] == 0.0) continue;
        const double sr = used.s[i] + 0.5, cr = used.c[i] + 0.5;
        const double e = std::log(sr / cr) - std::log(r.c0 * level[best]);
        z.push_back(std::clamp(e / std::sqrt(1.0 / sr + 1.0 / cr + r.v), -kResidualClip, kResidualClip));
    }
    std::vector<double> counting(used.s.size());
    for (std::size_t i = 0; i < used.s.size(); ++i)
        counting[i] = 1.0 / (used.s[i] + 0.5) + 1.0 / (used.c[i] + 0.5);
    const double excess =
        counting.empty() ? 0.0 : (fit_dispersion(d, r).v - r.v) / median_of(counting);
    double square = 0.0;
    for (double x : z) square += x * x;
    if (!(square > 0.0)) return {0.0, 1.0, excess};
    const auto correlation = [&](std::size_t l) {
        double lag = 0.0;
        for (std::size_t i = 0; i + l < z.size(); ++i) lag += z[i] * z[i + l];
        return lag / square;
    };
    ResidualNoise out{correlation(1), 1.0, excess};
    for (std::size_t l = 1; l <= kLongestLag && l < z.size(); ++l) {
        const double rho = correlation(l);
        if (rho <= 0.0) break;
        out.inflation += 2.0 * rho;
    }
    return out;
}

std::size_t index_of(const std::vector<Reading> &readings, const Reading &r) {
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (readings[i].c0 == r.c0 && readings[i].purity == r.purity) return i;
    return readings.size();
}

// The dispersion of single windows (every window, or an even sample of kDispersionWindows),
// with the levels and weights of the chosen reading.
double window_dispersion(const std::vector<std::int32_t> &s, const std::vector<std::int32_t> &c,
                         const std::vector<double> &K, const Reading &chosen, int threads) {
    std::vector<std::int32_t> ds, dc;
    for (std::size_t i = 0; i < s.size();
         i += (s.size() + kDispersionWindows - 1) / kDispersionWindows) {
        ds.push_back(s[i]);
        dc.push_back(c[i]);
    }
    const RatioPairs window_pairs =
        ratio_pairs(ds.size(), ds.data(), dc.data(), nullptr, {}, threads);
    MixtureData windows(window_pairs, K, threads);
    return fit_dispersion(windows, chosen).v;
}

}  // namespace

RatioLevels estimate_ratio_levels(std::size_t n, const std::int32_t *sample,
                                  const std::int32_t *control, const std::vector<double> &states,
                                  std::optional<double> c0, std::optional<double> purity,
                                  std::optional<double> ploidy, int threads) {
    // The ladder is read on the states up to RATIO_LADDER_TOP copies of the normal genome; more
    // would let it be read at half its step (see ratio_model.h).
    std::vector<double> K;
    for (double k : states)
        if (k <= RATIO_LADDER_TOP) K.push_back(k);
    // The windows with reads; the caller's informative windows have them all, and are then
    // copied on blocks.
    std::vector<std::int32_t> s, c;
    std::atomic<bool> any_empty{n > static_cast<std::size_t>(INT32_MAX)};
    if (!any_empty)
        for_blocks(static_cast<int>(n), threads, [&](int first, int last) {
            for (int i = first; i < last; ++i)
                if (sample[i] + static_cast<std::int64_t>(control[i]) == 0) {
                    any_empty = true;
                    return;
                }
        });
    if (!any_empty) {
        s.resize(n);
        c.resize(n);
        for_blocks(static_cast<int>(n), threads, [&](int first, int last) {
            std::copy(sample + first, sample + last, s.begin() + first);
            std::copy(control + first, control + last, c.begin() + first);
        });
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (sample[i] + static_cast<std::int64_t>(control[i]) > 0) {
                s.push_back(sample[i]);
                c.push_back(control[i]);
            }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RatioLevels out{c0.value_or(nan), purity.value_or(1.0), RATIO_DISPERSION_MIN, !c0, !purity};
    out.log_likelihood = out.other_log_likelihood = out.other_c0 = out.other_purity = nan;
    if (s.empty() || K.size() < 2) {
        if (!c0) out.c0 = 1.0;
        return out;
    }
    Given given{c0, purity};
    const double peak = c0 ? *c0 : peak_c0(s.size(), s.data(), c.data(), threads);
    const LevelData data = level_data(s, c, peak, threads);
    MixtureData screen(data.stride > 1 ? data.screen_pairs : data.block_pairs, K, threads),
        full(data.block_pairs, K, threads);
    const int normal = normal_state(K);

    std::vector<Reading> readings;
    Choice choice = read_ladder(readings, screen, full, data, given, peak, normal, ploidy);
    // Residual noise that neighbouring runs share (the waves of an unmatched or pooled control,
    // or of the sample alone) is invisible to the neighbour estimate of the dispersion: held
    // there, each run is read as lying exactly at a level, and a finer ladder (about half the
    // purity, or c0 moved) wins by placing levels in the waves. The likeliest plausible reading
    // has then residuals correlated along the genome (independent noise leaves them about
    // uncorrelated, and so do changes in part of the tumour's cells, whose levels that reading
    // has). The ladder is then read again with each reading's dispersion fitted with its
    // levels, so that the waves count as noise, and with the margins taken as many times as the
    // correlation inflates a lead in log-likelihood: runs that move together are fewer
    // independent observations than their number.
    const ResidualNoise noise =
        residual_noise(data, likeliest_plausible(readings, K), K, threads);
    if (noise.rho1 > kCorrelatedNoise || noise.excess > kSharedNoise) {
        given.fit_v = true;
        given.inflation = noise.inflation;
        readings.clear();
        choice = read_ladder(readings, screen, full, data, given, peak, normal, ploidy);
    }

    // The fits of a genome with subclonal states take c0 and purity read with those states among
    // the levels: without them the runs at subclonal levels draw the whole-copy ladder towards
    // themselves (c0 read 2.5% low, the subclonal levels then taken for their neighbours).
    // The windows' dispersion is read beside them: it depends on the chosen reading alone.
    Reading fitted = choice.chosen;
    parallel_for(2, threads, [&](int task) {
        if (task == 1) {
            out.dispersion = window_dispersion(s, c, K, choice.chosen, threads);
            return;
        }
        out.subclonal = !c0 && !purity && needs_subclonal_states(data.kept, data.interior, K, choice.chosen, threads);
        if (out.subclonal) {
            const Reading r = refit_with_subclonal_states(data.block_pairs, K, choice.chosen, threads);
            fitted.c0 = r.c0;
            fitted.purity = r.purity;
        }
    });
    out.c0 = fitted.c0;
    out.purity = purity ? *purity : fitted.purity;
    out.deletion_level = choice.chosen.residual;
    out.log_likelihood = choice.chosen.loglik;
    if (choice.other) {
        out.other_log_likelihood = choice.other->loglik;
        out.other_c0 = choice.other->c0;
        out.other_purity = choice.other->purity;
    }
    out.solutions = ranked_solutions(readings, index_of(readings, choice.picked), fitted, K,
                                     COPYHMM_MAX_SOLUTIONS);
    out.warnings = solution_warnings(out.solutions, std::log(static_cast<double>(data.n_blocks)),
                                     !ploidy, !purity);
    return out;
}

}  // namespace copyhmm
