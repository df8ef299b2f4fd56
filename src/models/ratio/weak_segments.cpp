#include "models/ratio/weak_segments.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/parallel_for.h"
#include "core/parallel_select.h"
#include "models/median.h"

namespace copyhmm {

namespace {

// 1.4826 times the median absolute deviation makes it the standard deviation of normal values.
constexpr double kMadToSd = 1.4826;

// The medians of several lists of values: the long lists one after another, each over all
// the threads (core/parallel_select.h), the others side by side on the threads, one list each.
std::vector<double> medians_of(const std::vector<const std::vector<double> *> &lists, int threads) {
    std::vector<double> median(lists.size());
    std::vector<std::size_t> shorter;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        if (lists[k]->size() >= 2 * kMinSelectBlock && threads > 1)
            median[k] = parallel_median(lists[k]->data(), lists[k]->size(), threads);
        else
            shorter.push_back(k);
    }
    parallel_for(static_cast<int>(shorter.size()), threads, [&](int i) {
        std::vector<double> v = *lists[shorter[static_cast<std::size_t>(i)]];
        median[shorter[static_cast<std::size_t>(i)]] = selected_median(v);
    });
    return median;
}

// Each window's log2 ratio less the median of its state's windows over the genome; the states'
// medians on up to threads threads.
std::vector<double> state_residuals(std::size_t n, const int *state, const double *log2_ratio,
                                    int threads) {
    std::map<int, std::vector<double>> of_state;
    std::vector<double> *of_last = nullptr;  // states come in runs: the last one's values
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || state[i] != state[i - 1]) of_last = &of_state[state[i]];
        of_last->push_back(log2_ratio[i]);
    }
    std::vector<const std::vector<double> *> lists;
    for (const auto &s : of_state) lists.push_back(&s.second);
    const std::vector<double> medians = medians_of(lists, threads);
    std::vector<double> residual(n);
    if (n == 0) return residual;
    // The states' levels by state, from the lowest state on.
    const int lowest = of_state.begin()->first;
    std::vector<double> level(static_cast<std::size_t>(of_state.rbegin()->first - lowest) + 1);
    std::size_t k = 0;
    for (const auto &s : of_state) level[static_cast<std::size_t>(s.first - lowest)] = medians[k++];
    for_blocks(static_cast<int>(n), threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
            residual[i] = log2_ratio[i] - level[static_cast<std::size_t>(state[i] - lowest)];
    });
    return residual;
}

// The mean residual of every whole block of `length` windows, blocks tiling each chromosome.
std::vector<double> block_means(std::size_t n, const int *chrom, const std::vector<double> &r,
                                std::size_t length) {
    std::vector<double> means;
    std::size_t first = 0;
    while (first < n) {
        std::size_t end = first;
        while (end < n && chrom[end] == chrom[first]) ++end;
        for (std::size_t b = first; b + length <= end; b += length) {
            double sum = 0.0;
            for (std::size_t i = b; i < b + length; ++i) sum += r[i];
            means.push_back(sum / static_cast<double>(length));
        }
        first = end;
    }
    return means;
}

// A run of one state within a chromosome, with what the merge compares.
struct Run {
    std::size_t first, last;
    int state;
    double sum, variance;  // of its log2 ratios; the noise of its mean
    double windows() const { return static_cast<double>(last - first + 1); }
    double mean() const { return sum / windows(); }
};

std::vector<Run> runs_of(std::size_t first, std::size_t end, const int *state, const double *x,
                         const BlockNoise &noise) {
    std::vector<Run> runs;
    for (std::size_t i = first; i < end; ++i) {
        if (runs.empty() || state[i] != runs.back().state)
            runs.push_back({i, i, state[i], 0.0, 0.0});
        runs.back().last = i;
        runs.back().sum += x[i];
    }
    for (Run &run : runs) run.variance = noise.of_mean(run.windows());
    return runs;
}

// The boundary (between runs b and b + 1) of the smallest z; runs.size() - 1 when none.
std::size_t weakest_boundary(const std::vector<Run> &runs, const BlockNoise &noise, double &z) {
    std::size_t weakest = runs.size() - 1;
    z = INFINITY;
    for (std::size_t b = 0; b + 1 < runs.size(); ++b) {
        const Run &shorter = runs[b].windows() <= runs[b + 1].windows() ? runs[b] : runs[b + 1];
        if (!(noise.inflation(shorter.windows()) >= RATIO_NOISE_INFLATION_MIN)) continue;
        const double zb = std::fabs(runs[b].mean() - runs[b + 1].mean()) /
                          std::sqrt(runs[b].variance + runs[b + 1].variance);
        if (zb < z) {
            z = zb;
            weakest = b;
        }
    }
    return weakest;
}

// Run `from` joins its neighbour `into` (adjacent) and takes its state.
void join(std::vector<Run> &runs, std::size_t from, std::size_t into, const BlockNoise &noise) {
    Run &kept = runs[into];
    kept.first = std::min(kept.first, runs[from].first);
    kept.last = std::max(kept.last, runs[from].last);
    kept.sum += runs[from].sum;
    kept.variance = noise.of_mean(kept.windows());
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(from));
}

// Undoes the weak changes of one chromosome's runs; returns how many runs fewer it has.
std::size_t merge_chromosome(std::vector<Run> &runs, const BlockNoise &noise) {
    const std::size_t before = runs.size();
    while (runs.size() > 1) {
        double z = 0.0;
        const std::size_t b = weakest_boundary(runs, noise, z);
        if (!(z < RATIO_WEAK_SEGMENT_Z)) break;
        const bool left_short = runs[b].windows() <= runs[b + 1].windows();
        join(runs, left_short ? b : b + 1, left_short ? b + 1 : b, noise);
        std::size_t at = b;  // the joined run, either way
        // The joined run may now have its other neighbour's state: one run then.
        if (at > 0 && runs[at - 1].state == runs[at].state) {
            join(runs, at, at - 1, noise);
            --at;
        }
        if (at + 1 < runs.size() && runs[at + 1].state == runs[at].state) join(runs, at + 1, at, noise);
    }
    return before - runs.size();
}

}  // namespace

double BlockNoise::of_mean(double windows) const {
    if (windows <= length.front()) return variance.front() * length.front() / windows;
    if (windows >= length.back()) return variance.back() * length.back() / windows;
    std::size_t k = 1;
    while (length[k] < windows) ++k;
    const double t = (std::log(windows) - std::log(length[k - 1])) /
                     (std::log(length[k]) - std::log(length[k - 1]));
    return std::exp(std::log(variance[k - 1]) +
                    t * (std::log(variance[k]) - std::log(variance[k - 1])));
}

double BlockNoise::inflation(double windows) const {
    const double reference = RATIO_NOISE_REFERENCE_BLOCK;
    return windows * of_mean(windows) / (reference * of_mean(reference));
}

BlockNoise measure_block_noise(std::size_t n, const int *chrom, const int *state,
                               const double *log2_ratio, int threads) {
    BlockNoise noise;
    const std::vector<double> r = state_residuals(n, state, log2_ratio, threads);
    // Every length's standard deviation apart, on up to threads threads (NaN for a length with
    // too few blocks), then the lengths taken in increasing order up to the first such.
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= static_cast<std::size_t>(RATIO_NOISE_LONGEST_BLOCK);
         length *= 2)
        lengths.push_back(length);
    std::vector<double> sd(lengths.size());
    std::vector<char> enough(lengths.size());
    std::vector<std::vector<double>> means(lengths.size());
    parallel_for(static_cast<int>(lengths.size()), threads, [&](int k) {
        means[static_cast<std::size_t>(k)] = block_means(n, chrom, r, lengths[static_cast<std::size_t>(k)]);
    });
    std::vector<std::size_t> measured;  // the lengths with enough blocks
    std::vector<const std::vector<double> *> lists;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        enough[k] = means[k].size() >= static_cast<std::size_t>(RATIO_NOISE_FEWEST_BLOCKS);
        if (!enough[k]) continue;
        measured.push_back(k);
        lists.push_back(&means[k]);
    }
    const std::vector<double> centre = medians_of(lists, threads);
    for (std::size_t j = 0; j < measured.size(); ++j) {
        std::vector<double> &m = means[measured[j]];
        const double c = centre[j];
        for_blocks(static_cast<int>(m.size()), threads, [&m, c](int first, int last) {
            for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
                m[i] = std::fabs(m[i] - c);
        });
    }
    const std::vector<double> deviation = medians_of(lists, threads);
    for (std::size_t j = 0; j < measured.size(); ++j) sd[measured[j]] = kMadToSd * deviation[j];
    for (std::size_t k = 0; k < lengths.size() && enough[k]; ++k) {
        if (!(sd[k] > 0.0) || !std::isfinite(sd[k])) continue;
        noise.length.push_back(static_cast<double>(lengths[k]));
        noise.variance.push_back(sd[k] * sd[k]);
    }
    return noise;
}

std::size_t merge_weak_segments(std::size_t n, const int *chrom, const double *log2_ratio,
                                int *state, int threads) {
    const BlockNoise noise = measure_block_noise(n, chrom, state, log2_ratio, threads);
    if (noise.empty()) return 0;
    std::size_t undone = 0, first = 0;
    while (first < n) {
        std::size_t end = first;
        while (end < n && chrom[end] == chrom[first]) ++end;
        std::vector<Run> runs = runs_of(first, end, state, log2_ratio, noise);
        undone += merge_chromosome(runs, noise);
        for (const Run &run : runs)
            for (std::size_t i = run.first; i <= run.last; ++i) state[i] = run.state;
        first = end;
    }
    return undone;
}

}  // namespace copyhmm
