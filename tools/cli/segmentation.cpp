#include "segmentation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "copyhmm_segment.h"
#include "errors.h"
#include "library_console.h"

namespace cli {

namespace {

// The informative windows of the genome, in table order, as the vectors the library takes.
struct KeptWindows {
    std::vector<int> chrom, sample, control;
    std::vector<double> start, end;
    std::vector<double> log2_ratio;
    std::vector<int> window;          // index of the window within its chromosome
    std::vector<std::size_t> offset;  // chromosome c holds kept windows offset[c] .. offset[c+1]-1
};

int as_count(std::size_t n, const std::string &what) {
    if (n > static_cast<std::size_t>(INT_MAX))
        throw WorkError(what + " has " + std::to_string(n) + " windows, more than the " +
                        std::to_string(INT_MAX) + " one segmentation can take");
    return static_cast<int>(n);
}

KeptWindows informative_windows(const std::vector<ChromWindows> &table,
                                std::vector<ChromosomeFit> &fits) {
    KeptWindows k;
    k.offset.push_back(0);
    for (std::size_t c = 0; c < table.size(); ++c) {
        const ChromWindows &w = table[c];
        int n = as_count(w.windows.size(), "chromosome " + w.name);
        std::vector<int> keep(w.windows.size());
        std::vector<int> sample = w.sample, control = w.control;
        int n_keep = 0;
        copyhmm_informative_windows(&n, sample.data(), control.data(), keep.data(), &n_keep);
        for (int i = 0; i < n; ++i) {
            if (!keep[i]) continue;
            k.chrom.push_back(static_cast<int>(c));
            k.sample.push_back(w.sample[i]);
            k.control.push_back(w.control[i]);
            k.start.push_back(static_cast<double>(w.windows[i].start));
            k.end.push_back(static_cast<double>(w.windows[i].end));
            k.window.push_back(i);
        }
        k.offset.push_back(k.chrom.size());
        fits[c].n_windows = n;
        fits[c].n_dropped = n - n_keep;
    }
    as_count(k.chrom.size(), "the window table");
    return k;
}

// Everything one chromosome's call reads; each call gets its own copy of the starting values.
struct FitInputs {
    std::vector<double> K;
    double c0, unit, alpha, beta, r;
    std::vector<double> p_mat, p_weight;
};

void fit_chromosome(KeptWindows &k, std::size_t c, const std::string &name, FitInputs in,
                    const std::string &trace, std::vector<int> &state, ChromosomeFit &fit) {
    const std::size_t off = k.offset[c];
    int n = static_cast<int>(k.offset[c + 1] - off);
    int S = static_cast<int>(in.K.size());
    std::vector<int> decoded(n, -1);
    std::vector<char> path(trace.begin(), trace.end());
    path.push_back('\0');
    char *log_file = path.data();
    copyhmm_fit_chromosome(&S, &n, &k.sample[off], &k.control[off], &k.start[off], &k.end[off],
                           &in.unit, in.K.data(), &in.c0, &in.alpha, &in.beta, &in.r,
                           in.p_mat.data(), in.p_weight.data(), &log_file, decoded.data(),
                           &fit.n_iter, &fit.alpha_beta_diff, &fit.alpha, &fit.beta, &fit.r);
    if (fit.n_iter <= 0)
        throw WorkError("the segmentation refused the windows of chromosome " + name);
    fit.fitted = true;
    for (int i = 0; i < n; ++i) state[k.window[off + i]] = decoded[i];
}

std::string seconds_since(std::chrono::steady_clock::time_point t0) {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// Runs the calls of every chromosome with kept windows, the largest first so that the threads
// finish together; each writes only its own chromosome's results.
void fit_all(KeptWindows &k, const std::vector<ChromWindows> &table, const FitInputs &in,
             const SegmentSettings &settings, GenomeSegmentation &g, Progress &progress) {
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < table.size(); ++c)
        if (k.offset[c + 1] > k.offset[c]) order.push_back(c);
    std::stable_sort(order.begin(), order.end(), [&k](std::size_t a, std::size_t b) {
        return k.offset[a + 1] - k.offset[a] > k.offset[b + 1] - k.offset[b];
    });
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&]() {
        for (std::size_t i; (i = next++) < order.size();) {
            const std::size_t c = order[i];
            try {
                const auto t0 = std::chrono::steady_clock::now();
                fit_chromosome(k, c, table[c].name, in, settings.trace_paths[c], g.state[c],
                               g.fits[c]);
                const ChromosomeFit &f = g.fits[c];
                progress.note(table[c].name + ": " + std::to_string(f.n_windows - f.n_dropped) +
                              " windows, " + std::to_string(f.n_iter) + " iterations, " +
                              seconds_since(t0));
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                next = order.size();
            }
        }
    };
    const std::size_t n_threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(settings.threads, 1)), order.size());
    {
        const LibraryConsole console(!progress.quiet());
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < n_threads; ++t) threads.emplace_back(work);
        work();
        for (auto &t : threads) t.join();
    }
    if (failure) std::rethrow_exception(failure);
}

void collapse_segments(KeptWindows &k, GenomeSegmentation &g) {
    int n = static_cast<int>(k.chrom.size());
    std::vector<int> state(n);
    for (int i = 0; i < n; ++i) state[i] = g.state[k.chrom[i]][k.window[i]];
    int m = 0;
    std::vector<int> first(n), last(n), seg_state(n);
    std::vector<double> seg_mean(n);
    copyhmm_collapse_segments(&n, k.chrom.data(), state.data(), k.log2_ratio.data(), &m,
                              first.data(), last.data(), seg_state.data(), seg_mean.data());
    for (int j = 0; j < m; ++j)
        g.segments.push_back({k.chrom[first[j]], k.window[first[j]], k.window[last[j]],
                              last[j] - first[j] + 1, seg_state[j], seg_mean[j]});
}

}  // namespace

GenomeSegmentation segment_genome(const std::vector<ChromWindows> &table,
                                  const SegmentSettings &settings, Progress &progress) {
    GenomeSegmentation g;
    g.fits.resize(table.size());
    KeptWindows k = informative_windows(table, g.fits);
    int n = static_cast<int>(k.chrom.size());
    if (n == 0)
        throw WorkError("every window has sample and control counts 0; there is nothing to "
                        "segment");

    g.multipliers = settings.multipliers;
    if (g.multipliers.empty()) {
        int S = COPYHMM_DEFAULT_STATES;
        g.multipliers.resize(S);
        copyhmm_default_multipliers(&S, g.multipliers.data());
    }
    int S = static_cast<int>(g.multipliers.size());
    g.c0_estimated = !settings.c0;
    if (settings.c0) {
        g.c0 = *settings.c0;
    } else {
        copyhmm_estimate_c0_states(&n, k.sample.data(), k.control.data(), &S,
                                   g.multipliers.data(), &g.c0);
        if (!(g.c0 > 0) || !std::isfinite(g.c0))
            throw WorkError("c0 cannot be estimated: no window has both counts positive "
                            "(give it with --c0)");
    }
    copyhmm_coordinate_unit(&n, k.chrom.data(), k.start.data(), k.end.data(), &g.unit);
    copyhmm_default_emission(&n, k.control.data(), &g.alpha_start, &g.beta_start);
    FitInputs in{g.multipliers, g.c0, g.unit, g.alpha_start, g.beta_start, 0,
                 std::vector<double>(std::size_t(S) * S), std::vector<double>(S)};
    copyhmm_default_transitions(&S, &in.r, in.p_mat.data(), in.p_weight.data());
    g.r_start = in.r;

    for (const ChromWindows &w : table) {
        g.state.emplace_back(w.windows.size(), -1);
        g.log2_ratio.emplace_back(w.windows.size(), std::nan(""));
    }
    k.log2_ratio.resize(n);
    copyhmm_log2_ratio(&n, k.sample.data(), k.control.data(), &g.c0, k.log2_ratio.data());
    for (int i = 0; i < n; ++i) g.log2_ratio[k.chrom[i]][k.window[i]] = k.log2_ratio[i];

    std::size_t dropped = 0;
    for (const ChromosomeFit &f : g.fits) dropped += f.n_dropped;
    char c0_text[64];
    std::snprintf(c0_text, sizeof c0_text, "c0 %.6g (%s)", g.c0,
                  g.c0_estimated ? "estimated" : "given");
    progress.note(std::to_string(n) + " windows on " + std::to_string(table.size()) +
                  " chromosomes, " + std::to_string(dropped) +
                  " dropped with both counts 0; " + c0_text + "; " + std::to_string(S) +
                  " states");
    fit_all(k, table, in, settings, g, progress);
    collapse_segments(k, g);
    return g;
}

}  // namespace cli
