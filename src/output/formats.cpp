#include "output/formats.h"

#include <cinttypes>
#include <cmath>

#include "output/export_formats.h"
#include "output/solutions_format.h"

namespace copyhmm {

namespace {

// NaN, a value the model does not have, is written NA.
void put_real(std::FILE *out, double v, const char *after) {
    if (std::isnan(v))
        std::fprintf(out, "NA%s", after);
    else
        std::fprintf(out, "%.17g%s", v, after);
}

void put_segment_fields(std::FILE *out, const std::string &id, const WindowTable &t,
                        const Segment &s) {
    std::fprintf(out, "%s\t%s\t%" PRId64 "\t%" PRId64 "\t%d\t", id.c_str(),
                 t.chrom_names[s.chrom].c_str(), t.start[s.first], t.end[s.last], s.n_windows);
    put_real(out, s.mean_log2_ratio, "");
}

void write_seg(std::FILE *out, const std::string &id, const WindowTable &t,
               const Segmentation &g) {
    std::fprintf(out, "%s\n", kSegHeader);
    for (const Segment &s : g.segments) {
        put_segment_fields(out, id, t, s);
        std::fputs("\n", out);
    }
}

void write_segments(std::FILE *out, const std::string &id, const WindowTable &t,
                    const Segmentation &g) {
    std::fputs("ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\tstate\tcopy_ratio"
               "\tcopy_number\n",
               out);
    const FitSettings &fit = g.plan.fit;
    for (const Segment &s : g.segments) {
        put_segment_fields(out, id, t, s);
        std::fprintf(out, "\t%d\t", s.state);
        put_real(out, copy_ratio(fit, s.state), "\t");
        std::fprintf(out, "%d\n", copy_number(fit, s.state));
    }
}

void write_windows(std::FILE *out, const std::string &, const WindowTable &t,
                   const Segmentation &g) {
    // The table's optional columns follow control, so that the file reads back as a table.
    std::fputs("chrom\tstart\tend\tsample\tcontrol", out);
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (!t.covariate(k).empty()) std::fprintf(out, "\t%s", kCovariateNames[k]);
    std::fputs("\tstate\tcopy_ratio\tcopy_number\tlog2_ratio\n", out);
    const FitSettings &fit = g.plan.fit;
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c)
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
            std::fprintf(out, "%s\t%" PRId64 "\t%" PRId64 "\t%" PRId32 "\t%" PRId32,
                         t.chrom_names[c].c_str(), t.start[i], t.end[i], t.sample[i],
                         t.control[i]);
            for (std::size_t k = 0; k < kCovariateCount; ++k)
                if (!t.covariate(k).empty()) {
                    std::fputc('\t', out);
                    put_real(out, t.covariate(k)[i], "");
                }
            const int state = g.state[i];
            if (state < 0) {
                std::fputs("\tNA\tNA\tNA\tNA\n", out);
                continue;
            }
            std::fprintf(out, "\t%d\t", state);
            put_real(out, copy_ratio(fit, state), "\t");
            std::fprintf(out, "%d\t", copy_number(fit, state));
            put_real(out, g.log2_ratio[i], "\n");
        }
}

void write_params(std::FILE *out, const std::string &, const WindowTable &t,
                  const Segmentation &g) {
    std::fputs("chrom\twindows\tfitted\tmodel\talpha\tbeta\tr\tdispersion\tn_iter"
               "\talpha_beta_diff\tat_cap\tc0\tpurity\tunit\talpha_start\tbeta_start\tr_start\n",
               out);
    const FitSettings &start = g.plan.fit;
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c) {
        const ChromosomeSummary &s = g.chromosomes[c];
        std::fprintf(out, "%s\t%zu\t%zu\t%s\t", t.chrom_names[c].c_str(), s.n_windows,
                     s.n_fitted, model_name(start.model));
        if (s.fitted) {
            for (double v : {s.fit.alpha, s.fit.beta, s.fit.r, s.fit.dispersion})
                put_real(out, v, "\t");
            std::fprintf(out, "%d\t", s.fit.n_iter);
            put_real(out, s.fit.alpha_beta_diff, "\t");
            std::fputs(s.fit.at_cap ? "TRUE\t" : "FALSE\t", out);
        } else {
            std::fputs("NA\tNA\tNA\tNA\tNA\tNA\tNA\t", out);
        }
        for (double v : {start.c0, start.purity, g.plan.unit, start.alpha, start.beta})
            put_real(out, v, "\t");
        put_real(out, start.r, "\n");
    }
    write_solutions_table(out, g.plan.solutions);
}

}  // namespace

const std::vector<OutputFormat> &output_formats() {
    static const std::vector<OutputFormat> formats = {
        {"seg", ".segments.seg", write_seg},
        {"segments", ".segments.tsv", write_segments},
        {"windows", ".windows.tsv", write_windows},
        {"params", ".params.tsv", write_params},
        {"vcf", ".vcf", write_vcf},
        {"bed", ".bed", write_bed},
    };
    return formats;
}

const OutputFormat *output_format(const std::string &name) {
    for (const OutputFormat &f : output_formats())
        if (name == f.name) return &f;
    return nullptr;
}

void check_output_id(const std::string &id) {
    if (id.empty()) throw SettingsError("id", "must not be empty");
    if (id.find_first_of("\t\r\n") != std::string::npos)
        throw SettingsError("id", "must not hold a tab or a line end");
}

void write_output_file(const OutputFormat &format, const std::string &path, const std::string &id,
                       const WindowTable &table, const Segmentation &g,
                       TemporaryFileWatcher *watcher) {
    AtomicFile out(path, watcher);
    format.write(out.stream(), id, table, g);
    out.commit();
}

}  // namespace copyhmm
