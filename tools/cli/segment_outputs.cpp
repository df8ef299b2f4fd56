#include "segment_outputs.h"

#include <cinttypes>

namespace cli {

namespace {

// The fitting schedule's cap on outer iterations: a fit that used them all may not have
// converged.
constexpr int kOuterIterationCap = 30;

void put_real(std::FILE *out, double v, const char *after) {
    std::fprintf(out, "%.17g%s", v, after);
}

}  // namespace

void write_segments(std::FILE *out, const std::string &id, const std::vector<ChromWindows> &table,
                    const GenomeSegmentation &g) {
    std::fputs("ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\n", out);
    for (const Segment &s : g.segments) {
        const ChromWindows &c = table[s.chrom];
        std::fprintf(out, "%s\t%s\t%" PRId64 "\t%" PRId64 "\t%d\t%.6f\n", id.c_str(),
                     c.name.c_str(), c.windows[s.first].start, c.windows[s.last].end, s.n_windows,
                     s.mean_log2_ratio);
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
    std::fputs("chrom\tn_windows\tn_dropped\tc0\tunit\talpha_start\tbeta_start\tr_start\tn_iter"
               "\tat_cap\talpha\tbeta\tr\talpha_beta_diff\n",
               out);
    for (std::size_t c = 0; c < table.size(); ++c) {
        const ChromosomeFit &f = g.fits[c];
        std::fprintf(out, "%s\t%d\t%d\t", table[c].name.c_str(), f.n_windows, f.n_dropped);
        for (double v : {g.c0, g.unit, g.alpha_start, g.beta_start, g.r_start}) put_real(out, v, "\t");
        if (!f.fitted) {
            std::fputs("0\tNA\tNA\tNA\tNA\tNA\n", out);
            continue;
        }
        std::fprintf(out, "%d\t%s\t", f.n_iter, f.n_iter >= kOuterIterationCap ? "TRUE" : "FALSE");
        put_real(out, f.alpha, "\t");
        put_real(out, f.beta, "\t");
        put_real(out, f.r, "\t");
        put_real(out, f.alpha_beta_diff, "\n");
    }
}

}  // namespace cli
