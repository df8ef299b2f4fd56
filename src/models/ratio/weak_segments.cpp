#include "models/ratio/weak_segments.h"

#include <algorithm>
#include <cmath>

#include "core/parallel_for.h"
#include "core/parallel_select.h"
#include "models/median.h"

namespace copyhmm {

namespace {

// 1.4826 times the median absolute deviation makes it the standard deviation of normal values.
constexpr double kMadToSd = 1.4826;

// The median of a list of values: a long list's over the threads (core/parallel_select.h),
// a shorter one's on the caller's.
double median_of(const std::vector<double> &v, int threads) {
    if (v.size() >= 2 * kMinSelectBlock && threads > 1)
        return parallel_median(v.data(), v.size(), threads);
    std::vector<double> copy = v;
    return selected_median(copy);
}

// The medians of several lists of values, side by side on the threads, the longest taken first
// and each long one over the threads that are free (nested loops share the run's threads).
std::vector<double> medians_of(const std::vector<const std::vector<double> *> &lists, int threads) {
    std::vector<double> median(lists.size());
    std::vector<std::size_t> order(lists.size());
    for (std::size_t k = 0; k < lists.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return lists[a]->size() > lists[b]->size();
    });
    parallel_for(static_cast<int>(lists.size()), threads, [&](int i) {
        const std::size_t k = order[static_cast<std::size_t>(i)];
        median[k] = median_of(*lists[k], threads);
    });
    return median;
}

// Parts of 0 .. n - 1 for threads threads, part b from n b / parts on: four per thread, none
// shorter than kMinBlock items, one with a single thread.
std::size_t part_count(std::size_t n, int threads) {
    if (threads < 2) return 1;
    return std::max<std::size_t>(1, std::min<std::size_t>(4 * static_cast<std::size_t>(threads),
                                                          n / kMinBlock));
}

std::size_t part_first(std::size_t n, std::size_t parts, std::size_t b) { return n * b / parts; }

// Each window's log2 ratio less the median of its state's windows over the genome, on up to
// threads threads: each state's values gathered in window order part by part, their medians
// taken, then the residuals.
std::vector<double> state_residuals(std::size_t n, const int *state, const double *log2_ratio,
                                    int threads) {
    std::vector<double> residual(n);
    if (n == 0) return residual;
    const auto range = std::minmax_element(state, state + n);
    const int lowest = *range.first;
    const std::size_t states = static_cast<std::size_t>(*range.second - lowest) + 1;
    const std::size_t parts = part_count(n, threads);
    // count[b * states + s]: part b's windows of state lowest + s, then where they go.
    std::vector<std::size_t> count(parts * states, 0);
    parallel_for(static_cast<int>(parts), threads, [&](int b) {
        std::size_t *c = &count[static_cast<std::size_t>(b) * states];
        for (std::size_t i = part_first(n, parts, b); i < part_first(n, parts, b + 1); ++i)
            ++c[static_cast<std::size_t>(state[i] - lowest)];
    });
    std::vector<std::vector<double>> of_state(states);
    for (std::size_t s = 0; s < states; ++s) {
        std::size_t at = 0;
        for (std::size_t b = 0; b < parts; ++b) {
            const std::size_t here = count[b * states + s];
            count[b * states + s] = at;
            at += here;
        }
        of_state[s].resize(at);
    }
    parallel_for(static_cast<int>(parts), threads, [&](int b) {
        std::size_t *at = &count[static_cast<std::size_t>(b) * states];
        for (std::size_t i = part_first(n, parts, b); i < part_first(n, parts, b + 1); ++i) {
            const std::size_t s = static_cast<std::size_t>(state[i] - lowest);
            of_state[s][at[s]++] = log2_ratio[i];
        }
    });
    std::vector<const std::vector<double> *> lists;
    for (const std::vector<double> &v : of_state)
        if (!v.empty()) lists.push_back(&v);
    const std::vector<double> medians = medians_of(lists, threads);
    // The states' levels by state, from the lowest state on.
    std::vector<double> level(states);
    for (std::size_t s = 0, k = 0; s < states; ++s)
        if (!of_state[s].empty()) level[s] = medians[k++];
    for_blocks(static_cast<int>(n), threads, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
            residual[i] = log2_ratio[i] - level[static_cast<std::size_t>(state[i] - lowest)];
    });
    return residual;
}

// The first window of each chromosome, and n.
std::vector<std::size_t> chromosome_firsts(std::size_t n, const int *chrom) {
    std::vector<std::size_t> first = {0};
    for (std::size_t i = 1; i < n; ++i)
        if (chrom[i] != chrom[i - 1]) first.push_back(i);
    if (n > 0) first.push_back(n);
    return first;
}

// The mean residual of every whole block of each length, blocks tiling each chromosome from
// its first window, in chromosome order; every length's blocks in parts on up to threads
// threads, each block summed in window order.
std::vector<std::vector<double>> block_means(const std::vector<std::size_t> &chrom_first,
                                             const std::vector<double> &r,
                                             const std::vector<std::size_t> &lengths,
                                             int threads) {
    const std::size_t chroms = chrom_first.size() - 1;
    // blocks_before[k][c]: the blocks of length k on the chromosomes before c.
    std::vector<std::vector<std::size_t>> blocks_before(lengths.size());
    std::vector<std::vector<double>> means(lengths.size());
    struct Part {
        std::size_t length, from, to;  // the place in lengths; the blocks
    };
    std::vector<Part> parts;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        std::vector<std::size_t> &before = blocks_before[k];
        before.assign(chroms + 1, 0);
        for (std::size_t c = 0; c < chroms; ++c)
            before[c + 1] = before[c] + (chrom_first[c + 1] - chrom_first[c]) / lengths[k];
        const std::size_t total = before[chroms], count = part_count(total, threads);
        for (std::size_t b = 0; b < count; ++b)
            parts.push_back({k, part_first(total, count, b), part_first(total, count, b + 1)});
    }
    parallel_for(static_cast<int>(lengths.size()), threads, [&](int k) {
        means[static_cast<std::size_t>(k)].resize(blocks_before[static_cast<std::size_t>(k)][chroms]);
    });
    parallel_for(static_cast<int>(parts.size()), threads, [&](int p) {
        const Part &part = parts[static_cast<std::size_t>(p)];
        const std::size_t length = lengths[part.length];
        const std::vector<std::size_t> &before = blocks_before[part.length];
        std::vector<double> &m = means[part.length];
        std::size_t c = static_cast<std::size_t>(
            std::upper_bound(before.begin(), before.end(), part.from) - before.begin() - 1);
        for (std::size_t j = part.from; j < part.to; ++j) {
            while (j >= before[c + 1]) ++c;
            const std::size_t b = chrom_first[c] + (j - before[c]) * length;
            double sum = 0.0;
            for (std::size_t i = b; i < b + length; ++i) sum += r[i];
            m[j] = sum / static_cast<double>(length);
        }
    });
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
    for (std::size_t i = first; i < end;) {
        // The run's sum in a local, added in window order.
        std::size_t last = i;
        double sum = 0.0 + x[i];
        while (last + 1 < end && state[last + 1] == state[i]) sum += x[++last];
        runs.push_back({i, last, state[i], sum, 0.0});
        i = last + 1;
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
    std::vector<std::vector<double>> means =
        block_means(chromosome_firsts(n, chrom), r, lengths, threads);
    // Each length's median, the absolute deviations from it and their median, the lengths side
    // by side, the longest lists first and each over the threads that are free.
    std::vector<std::size_t> measured;  // the lengths with enough blocks
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        enough[k] = means[k].size() >= static_cast<std::size_t>(RATIO_NOISE_FEWEST_BLOCKS);
        if (enough[k]) measured.push_back(k);
    }
    parallel_for(static_cast<int>(measured.size()), threads, [&](int j) {
        const std::size_t k = measured[static_cast<std::size_t>(j)];
        std::vector<double> &m = means[k];
        const double c = median_of(m, threads);
        for_blocks(static_cast<int>(m.size()), threads, [&m, c](int first, int last) {
            for (std::size_t i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i)
                m[i] = std::fabs(m[i] - c);
        });
        sd[k] = kMadToSd * median_of(m, threads);
    });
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
