/*
 * Writes a segmentation as three tab-separated tables: segments, windows and per-chromosome
 * parameters. The fits, states and ratios in g are indexed by chromosome exactly as table is, so
 * both must come from the same run. Windows without a state and chromosomes without a fit keep
 * their rows, with NA in the columns that have no value.
 */
#include "segment_outputs.h"

#include <cinttypes>

namespace cli {

namespace {

// The fitting schedule's cap on outer iterations: a fit that used them all may not have
// converged.
constexpr int kOuterIterationCap = 30;

// 17 significant digits let a double be read back exactly; 0.1 is written as 0.10000000000000001.
void put_real(std::FILE *out, double v, const char *after) {
    std::fprintf(out, "%.17g%s", v, after);
}

}  // namespace

void write_segments(std::FILE *out, const std::string &id, const std::vector<ChromWindows> &table,
                    const GenomeSegmentation &g) {
    std::fputs("ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\n", out);
    for (const Segment &s : g.segments) {
        const ChromWindows &c = table[s.chrom];
        // first and last are both inclusive: a segment with first 2 and last 4 runs from the start
        // of window 2 to the end of window 4.
        std::fprintf(out, "%s\t%s\t%" PRId64 "\t%" PRId64 "\t%d\t", id.c_str(), c.name.c_str(),
                     c.windows[s.first].start, c.windows[s.last].end, s.n_windows);
        put_real(out, s.mean_log2_ratio, "\n");
    }
}

void write_windows(std::FILE *out, const std::vector<ChromWindows> &table,
                   const GenomeSegmentation &g) {
    std::fputs("chrom\tstart\tend\tsample\tcontrol\tstate\tcopy_ratio\tlog2_ratio\n", out);
    for (std::size_t c = 0; c < table.size(); ++c) {
        const ChromWindows &w = table[c];
        for (std::size_t i = 0; i < w.windows.size(); ++i) {
            write_window_fields(out, w.name, w.windows[i], w.sample[i], w.control[i]);
            const int state = g.state[c][i];
            // A negative state means none was assigned, and must not reach the multipliers index
            // below.
            if (state < 0) {
                std::fputs("\tNA\tNA\tNA\n", out);
                continue;
            }
            std::fprintf(out, "\t%d\t", state);
            put_real(out, g.multipliers[state], "\t");
            put_real(out, g.log2_ratio[c][i], "\n");
        }
    }
}

void write_params(std::FILE *out, const std::vector<ChromWindows> &table,
                  const GenomeSegmentation &g) {
    std::fputs("chrom\twindows\tfitted\talpha\tbeta\tr\tn_iter\talpha_beta_diff\tat_cap\tc0"
               "\tunit\talpha_start\tbeta_start\tr_start\n",
               out);
    for (std::size_t c = 0; c < table.size(); ++c) {
        const ChromosomeFit &f = g.fits[c];
        std::fprintf(out, "%s\t%d\t%d\t", table[c].name.c_str(), f.n_windows,
                     f.n_windows - f.n_dropped);
        if (f.fitted) {
            for (double v : {f.alpha, f.beta, f.r}) put_real(out, v, "\t");
            std::fprintf(out, "%d\t", f.n_iter);
            put_real(out, f.alpha_beta_diff, "\t");
            // A fit that stops exactly at iteration 30 is also marked TRUE.
            std::fputs(f.n_iter >= kOuterIterationCap ? "TRUE\t" : "FALSE\t", out);
        } else {
            // Six NAs stand for alpha through at_cap, keeping the later columns aligned.
            std::fputs("NA\tNA\tNA\tNA\tNA\tNA\t", out);
        }
        // These five values belong to the whole genome and repeat on every row, fitted or not.
        put_real(out, g.c0, "\t");
        put_real(out, g.unit, "\t");
        put_real(out, g.alpha_start, "\t");
        put_real(out, g.beta_start, "\t");
        put_real(out, g.r_start, "\n");
    }
}

}  // namespace cli
