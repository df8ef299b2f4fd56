// Segments a window table through the genome pipeline with its gc, n_fraction and mappability
// columns (as the table reader takes them) or, with --no-gc, without them, so that
// bench/gc_correction.R can measure the ratio model's GC correction against no correction.
//
//   copyhmm_gc_probe TABLE.tsv OUT_PREFIX [--no-gc] [--threads N]
//
// Writes OUT_PREFIX.windows.tsv (state, its copy ratio and log2_ratio per window, NA where
// dropped or masked), OUT_PREFIX.segments.tsv (chrom first last n state mean, first and last
// 1-based windows) and OUT_PREFIX.curve.tsv (the fitted knots); prints c0, purity and seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pipeline/pipeline.h"
#include "table/window_table.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: copyhmm_gc_probe TABLE.tsv OUT_PREFIX [--no-gc] [--threads N]\n");
        return 2;
    }
    const std::string path = argv[1], prefix = argv[2];
    bool use_gc = true;
    int threads = 1;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-gc")) use_gc = false;
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
    }
    copyhmm::WindowTable t = copyhmm::read_window_table(path);
    if (!use_gc) {
        t.gc.clear();
        t.n_fraction.clear();
        t.mappability.clear();
    }
    const auto t0 = std::chrono::steady_clock::now();
    copyhmm::GenomePlan plan = plan_genome(t, copyhmm::Settings{});
    const auto t1 = std::chrono::steady_clock::now();
    std::vector<std::string> traces(t.chrom_names.size(), "/dev/null");
    std::vector<copyhmm::ChromosomeFit> fits = fit_jobs(plan, threads, traces, nullptr);
    const auto t2 = std::chrono::steady_clock::now();
    const copyhmm::Segmentation g = collect_segments(t, std::move(plan), std::move(fits));
    std::FILE *w = std::fopen((prefix + ".windows.tsv").c_str(), "w");
    std::fputs("state\tcopy_ratio\tlog2_ratio\n", w);
    for (std::size_t i = 0; i < t.size(); ++i)
        if (g.state[i] < 0) std::fputs("NA\tNA\tNA\n", w);
        else std::fprintf(w, "%d\t%.6f\t%.6f\n", g.state[i],
                          copyhmm::copy_ratio(g.plan.fit, g.state[i]), g.log2_ratio[i]);
    std::fclose(w);
    std::FILE *s = std::fopen((prefix + ".segments.tsv").c_str(), "w");
    std::fputs("chrom\tfirst\tlast\tn\tstate\tmean\n", s);
    for (const copyhmm::Segment &seg : g.segments)
        std::fprintf(s, "%s\t%zu\t%zu\t%d\t%d\t%.6f\n", t.chrom_names[seg.chrom].c_str(),
                     seg.first + 1, seg.last + 1, seg.n_windows, seg.state, seg.mean_log2_ratio);
    std::fclose(s);
    std::FILE *c = std::fopen((prefix + ".curve.tsv").c_str(), "w");
    std::fputs("gc\tshift\n", c);
    const copyhmm::GcCurve &curve = g.plan.fit.gc_curve;
    for (std::size_t j = 0; j < curve.gc.size(); ++j)
        std::fprintf(c, "%.6f\t%.6f\n", curve.gc[j], curve.shift[j]);
    std::fclose(c);
    const std::chrono::duration<double> levels = t1 - t0, fit = t2 - t1;
    std::printf("c0 %.6g purity %.4g levels %.3f s fits %.3f s\n", g.plan.fit.c0, g.plan.fit.purity,
                levels.count(), fit.count());
    return 0;
}
